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
};

struct LayoutGroup
{
    QString expression;
    int source = -1;
    QString header; // written before the group's value
    bool subtotals = true;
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

    // Reads a layout file. On failure error names the file and, for a syntax fault, the line.
    static bool load(const QString& path, ReportLayout* out, QString* error);
    // The layout of a report without a layout file: every expression a column, a group per
    // grouping expression that is shown, numeric columns totalled.
    static ReportLayout fromDefinition(const QString& title, const QStringList& expressions,
                                       const QStringList& groupBy,
                                       const QVector<QVariantList>& rows);
    // Ties the columns and groups to the query's columns; an expression the report does not
    // show is an error, except for an optional column, which is left out.
    bool bind(const QStringList& expressions, QString* error);
};

// A value as a cell shows it.
QString formatCell(const QVariant& v, CellFormat format, int decimals);
// True when a plain layout file name is acceptable (no folder, no "..").
bool isPlainLayoutName(const QString& name);
