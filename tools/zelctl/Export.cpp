// Runs a stored report for a script: its variables from the command line, its output a file.
#include "Commands.h"

#include "Database.h"
#include "ReportDefinition.h"
#include "ReportEngine.h"

#include <QDate>
#include <QMap>

namespace {

// Checks a request step by step against what the program and the database know, then has
// ReportEngine write the file. The format and the NAME=VALUE texts are checked before the database
// is opened; the variables have to wait until the report is found. Given values are laid over the
// stored ones, the selection formula is built from the result, and the engine receives everything
// before prepare() and exportFile() run. A bad format, variable or date range ends in kExitUsage,
// a failing database, report or engine in kExitFailed.
const QMap<QString, int>& formats()
{
    static const QMap<QString, int> m = {
        {QStringLiteral("csv"), kExportCsv},       {QStringLiteral("pdf"), kExportPdf},
        {QStringLiteral("tsv"), kExportTabValues}, {QStringLiteral("text"), kExportTabText},
        {QStringLiteral("spaces"), kExportSpaces}, {QStringLiteral("record"), kExportRecord},
        {QStringLiteral("dif"), kExportDif},
    };
    return m;
}

} // namespace

QStringList exportFormatNames()
{
    // QMap keeps its keys sorted, so the names come out alphabetically: csv, dif, pdf and so on.
    return formats().keys();
}

int runExport(const ExportRequest& r)
{
    // The lookup ignores case by lowering the request, so keys in the map must be lower case.
    const auto format = formats().constFind(r.format.toLower());
    if (format == formats().constEnd()) {
        complain(QStringLiteral("Unknown format \"%1\"; known are %2.")
                     .arg(r.format, exportFormatNames().join(QStringLiteral(", "))));
        return kExitUsage;
    }
    // The values given, by variable name; --from and --to name the standard date range.
    QMap<QString, QString> given;
    if (!r.from.isEmpty())
        given.insert(QStringLiteral("Start Date"), r.from);
    if (!r.to.isEmpty())
        given.insert(QStringLiteral("End Date"), r.to);
    for (const QString& v : r.variables) {
        const qsizetype eq = v.indexOf(QLatin1Char('='));
        // Covers both a missing sign (-1) and an empty name (0). The first sign splits, so
        // "Group=A=B" gives Group the value "A=B", and "Group=" gives it an empty one.
        if (eq <= 0) {
            complain(QStringLiteral("--var wants NAME=VALUE, not \"%1\".").arg(v));
            return kExitUsage;
        }
        // Inserting replaces, so a --var named "Start Date" overrides --from.
        given.insert(v.left(eq), v.mid(eq + 1));
    }

    QString why;
    auto db = openForReading(r.location);
    if (!db)
        return kExitFailed;
    // 0 stands for "not found" after the loop.
    int reportId = 0;
    for (const ReportInfo& info : readReports(*db))
        if (info.reportName.compare(r.report, Qt::CaseInsensitive) == 0)
            reportId = info.reportId;
    if (reportId == 0) {
        complain(QStringLiteral("The database has no report \"%1\".").arg(r.report));
        return kExitFailed;
    }
    ReportInfo info;
    readReport(*db, reportId, &info);
    // Variables not given keep their stored values, as the prompt would have shown them.
    ReportVariables variables = LoadReportVariables(*db, reportId);
    for (auto it = given.cbegin(); it != given.cend(); ++it) {
        // Points into variables, which must not grow or shrink while the pointer is in use.
        ReportVariable* found = nullptr;
        for (ReportVariable& v : variables)
            if (v.name.compare(it.key(), Qt::CaseInsensitive) == 0)
                found = &v;
        if (!found) {
            complain(QStringLiteral("The report \"%1\" has no variable \"%2\".")
                         .arg(info.reportName, it.key()));
            return kExitUsage;
        }
        const QString problem = variableValueProblem(found->type, it.value());
        if (!problem.isEmpty()) {
            complain(QStringLiteral("%1 \"%2\": %3.").arg(found->name, it.value(), problem));
            return kExitUsage;
        }
        // Reached only once the value has passed the check for the variable's type.
        found->value = it.value();
    }
    // A range that ends before it begins selects nothing, and an empty file would look like a
    // period without hours.
    if (!r.from.isEmpty() && !r.to.isEmpty() &&
        parseVariableDate(r.from) > parseVariableDate(r.to)) {
        complain(QStringLiteral("--from %1 is after --to %2.").arg(r.from, r.to));
        return kExitUsage;
    }
    const QString formula = sBuildSelectionFormula(*db, reportId, variables, nullptr, &why);
    // Failure shows in the message, not in the formula, so an empty formula is no error by itself.
    if (!why.isEmpty()) {
        complain(why);
        return kExitFailed;
    }
    ReportEngine engine(*db);
    if (!r.reportFolder.isEmpty())
        engine.setReportFolder(r.reportFolder);
    engine.setReportFileName(info.fileName);
    engine.setReportId(reportId);
    engine.setSelectionFormula(formula);
    engine.setVariables(variables);
    engine.setDestination(kToFile);
    engine.setExportType(*format);
    engine.setExportFileName(r.output);
    // exportFile() is skipped when prepare() fails.
    if (!engine.prepare() || !engine.exportFile()) {
        complain(QStringLiteral("The report \"%1\" could not be exported: %2")
                     .arg(info.reportName, engine.errorText()));
        return kExitFailed;
    }
    // The number goes in first and the two texts together in one pass, so a report name containing
    // "%3" is printed as it stands.
    inform(QStringLiteral("Wrote %1 lines of \"%2\" to %3.")
               .arg(engine.document().detailCount())
               .arg(info.reportName, r.output));
    return kExitOk;
}
