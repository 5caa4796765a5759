#pragma once

#include "Database.h"
#include "ReportDefinition.h"
#include "ReportLayout.h"

#include <QString>
#include <QVariant>
#include <QVector>

class QPagedPaintDevice;

// Destinations and export file types, as the report tab and the export dialog pass them.
enum ReportDestination
{
    kToWindow = 0,
    kToPrinter = 1,
    kToFile = 2
};
enum ExportType
{
    kExportRecord = 0,    // fixed-width columns
    kExportTabValues = 1, // tab separated values, texts quoted
    kExportSpaces = 2,    // text separated by spaces
    kExportDif = 3,       // data interchange format
    kExportCsv = 4,       // comma separated values
    kExportTabText = 6,   // the report's lines as text, tabs between columns
    kExportPdf = 7        // the printed pages
};

// One line of a laid-out report.
struct ReportLine
{
    enum Kind
    {
        GroupHeader,
        Detail,
        Subtotal,
        GrandTotal
    } kind = Detail;
    int level = 0;       // group depth
    QStringList cells;   // one per column (a group header has its text in cells[0])
    QVariantList values; // Detail: the raw values, one per column
};

// The laid-out report: what every output is drawn from.
struct ReportDocument
{
    ReportLayout layout;
    QString title;
    QString period; // the answered date variables, stated under the title
    QStringList headings;
    QVector<ReportLine> lines;
    int detailCount() const;
};

// Our report engine. It is told what the report control was told: the layout file, the
// database, the selection formula, the destination and, for a file, the export type and path.
// Every query runs on a connection of its own that cannot write.
class ReportEngine
{
public:
    explicit ReportEngine(Database& db) : m_db(db) {}

    void setReportFileName(const QString& name) { m_fileName = name; }
    void setReportFolder(const QString& folder) { m_folder = folder; }
    void setReportId(int id) { m_reportId = id; }
    void setSelectionFormula(const QString& formula) { m_formula = formula; }
    void setDestination(int d) { m_destination = d; }
    void setExportType(int t) { m_exportType = t; }
    void setExportFileName(const QString& path) { m_exportPath = path; }
    void setStatementTimeoutMs(int ms) { m_timeoutMs = ms; }
    // The most memory the query's rows may take before the report is refused as too large.
    void setRowBytesLimit(qint64 bytes) { m_rowBytesLimit = bytes; }
    // The variables as answered for this run; their dates are the period the report states.
    void setVariables(const ReportVariables& v) { m_variables = v; }

    // The installation's report folder: "reports" in its data folder.
    static QString defaultReportFolder();
    // Where the report builder writes the layouts of the reports made in it; looked in first.
    static QString ownReportFolder();
    // The folders a layout file is looked for in: the one set, or the own and the installation's.
    QStringList layoutFolders() const;
    // The path of "<fileName>.rpt" in the first of those folders that has it; empty if none.
    QString findLayoutFile(const QString& fileName) const;

    // Reads the definition and the layout, runs the query and lays the rows out.
    bool prepare();
    // Writes the prepared report to the export file (destination 2).
    bool exportFile();
    const ReportDocument& document() const { return m_doc; }
    QString errorText() const { return m_error; }
    // The last prepare failed because the report's layout file is not there.
    bool missingLayout() const { return m_missingLayout; }
    // The statement that ran, with ? for the formula's values.
    QString lastSql() const { return m_sql; }

private:
    bool fail(const QString& text);
    // Lays the rows read out by the report's layout file (or its definition).
    bool layOutRows(const ReportInfo& info, const QStringList& expressions,
                    const QStringList& groupBy, const QVector<QVariantList>& rows);
    bool runQuery(const QString& sql, const QVariantList& binds, QStringList* columns,
                  QVector<QVariantList>* rows);

    Database& m_db;
    QString m_fileName;
    QString m_folder;
    int m_reportId = 0;
    QString m_formula;
    int m_destination = kToWindow;
    int m_exportType = kExportSpaces;
    QString m_exportPath;
    int m_timeoutMs = 60000;
    qint64 m_rowBytesLimit = Database::kReadOnlyRowBytes;
    ReportVariables m_variables;
    ReportDocument m_doc;
    QString m_error;
    QString m_sql;
    bool m_missingLayout = false;
};

// "Start Date: 03/01/1996   End Date: 03/10/1996": the date variables as answered.
QString periodText(const ReportVariables& variables);

// Lays query rows out by the layout's groups, subtotals and grand totals.
ReportDocument layOut(const ReportLayout& layout, const QVector<QVariantList>& rows);

// Writes a document in one of the export types; the target is replaced only when complete.
bool writeExport(const ReportDocument& doc, int type, const QString& path, QString* error);
QByteArray exportBytes(const ReportDocument& doc, int type); // the text formats

// Draws the pages on a printer or PDF writer; the caller has set its orientation and margins
// through preparePageLayout.
void preparePageLayout(const ReportDocument& doc, QPagedPaintDevice* device);
bool renderReport(const ReportDocument& doc, QPagedPaintDevice* device, QString* error);
int pageCount(const ReportDocument& doc, QPagedPaintDevice* device);
