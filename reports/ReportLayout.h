#pragma once

#include <QMarginsF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// How a report is laid out: read from "<FileName>.rpt" in the report folder (a JSON text,
// described in docs/report-layouts.md), or made up from the definition when there is none.

enum class CellFormat
{
    Text,
    Number,
    Date,
    Time,
    DateTime,
    Hours, // minutes shown as hours with two decimals, cut off, never rounded up
    YesNo,
    EntryType // the clock record type codes by name
};

struct LayoutColumn
{
    QString heading;
    QString expression; // one of the definition's display expressions
    int source = -1;    // its index in the query's columns
    int width = 12;     // characters
    Qt::Alignment align = Qt::AlignLeft;
    CellFormat format = CellFormat::Text;
    int decimals = 2;
    bool total = false; // summed in subtotals and the grand total
    // Left out when the definition does not show the expression (a definition stored before
    // the column was added to the layout); any other column is then an error.
    bool optional = false;
    // A time shown with its date in front when its day differs from this expression's day
    // (a clock-out on the day after the clock-in).
    QString dayOf;
    int dayOfSource = -1;
    // Shown only while the configuration sets an overtime threshold.
    bool overtime = false;
};

struct LayoutGroup
{
    QString expression;
    int source = -1;
    QString header; // written before the group's value
    bool subtotals = true;
    // Shown in the group's heading, with the group's own value in brackets after it: a name,
    // with the ID that tells two people of that name apart.
    QString show;
    int showSource = -1;
    // How the group's value is written when no column shows it.
    CellFormat format = CellFormat::Text;
    bool overtime = false; // as a column's
};

struct ReportLayout
{
    QString title;
    bool landscape = false;
    QMarginsF marginsMm{15, 15, 15, 15};
    double fontSize = 9;
    bool pageHeader = true; // title, and the date printed
    bool pageFooter = true; // "Page n of m"
    QVector<LayoutColumn> columns;
    QVector<LayoutGroup> groups;
    bool grandTotals = true;
    bool columnHeadings = true;
    // The columns and groups follow the definition (fromDefinition) at every run.
    bool automatic = false;

    // Reads a layout file. On failure error names the file and, for a syntax fault, the line.
    static bool load(const QString& path, ReportLayout* out, QString* error);
    // The automatic layout: every expression a column shown by its field's meaning (minutes as
    // hours, date-times, yes/no, entry types), a group per grouping expression that is shown,
    // hours and sums totalled.
    static ReportLayout fromDefinition(const QString& title, const QStringList& expressions,
                                       const QStringList& groupBy,
                                       const QVector<QVariantList>& rows);
    // Ties the columns and groups to the query's columns; an expression the report does not
    // show is an error, except for an optional column, which is left out.
    bool bind(const QStringList& expressions, QString* error);
    // Leaves out the columns and groups that show overtime (no threshold is set).
    void dropOvertime();
};

// Writes a layout file that follows its report's definition ("automatic"); the folder is made.
bool writeAutomaticLayout(const QString& path, const QString& title, QString* error);
// A value as a cell shows it.
QString formatCell(const QVariant& v, CellFormat format, int decimals);
// How a field is shown by its meaning (HoursWorked.TotalTime as hours, TimeIn as a date-time,
// Paid as yes/no); Text where the name says nothing.
CellFormat fieldFormat(const QString& expression);
// True when a plain layout file name is acceptable (no folder, no "..").
bool isPlainLayoutName(const QString& name);
