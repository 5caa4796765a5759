/*
 * Takes a report from its ID to the preview window, the printer or an export file, and also
 * creates missing layout files and deletes reports. RunReport reads the report, builds its
 * selection formula, which may prompt for variables, and passes both to a ReportEngine; the
 * document is used only after prepare() has succeeded. The folder, hook and prompter set through
 * ReportRunnerSeams are shared globals, so a value stays in force for later runs until it is set
 * again.
 */
#include "ReportRunner.h"

#include "OpenDatabase.h"
#include "PrintOutput.h"
#include "VMessage.h"
#include "frmGetVariable.h"

#include <QDir>
#include <QPrinter>

namespace {
QString g_folder;
ReportRunnerSeams::OutputHook g_hook;
VariablePrompter* g_prompter = nullptr;

const QString kPrintingError =
    QStringLiteral("Printing Error!  You may not have a printer selected for you computer.");

void showError(const QString& text, QWidget* parent)
{
    nShowMessage(text, QStringLiteral("Error!"), kInform, parent);
}
} // namespace

namespace ReportRunnerSeams {
void setReportFolder(const QString& folder)
{
    g_folder = folder;
}
QString reportFolder()
{
    return g_folder;
}
void setOutputHook(OutputHook hook)
{
    g_hook = std::move(hook);
}
void setPrompter(VariablePrompter* prompter)
{
    g_prompter = prompter;
}
VariablePrompter* prompter()
{
    return g_prompter;
}
} // namespace ReportRunnerSeams

RunResult RunReport(Database& db, int reportId, ReportVariables& variables, int destination,
                    QWidget* parent, int exportType, const QString& exportPath)
{
    ReportInfo info;
    if (!readReport(db, reportId, &info)) {
        showError(QStringLiteral("The report cannot be read: %1").arg(db.lastErrorText()), parent);
        return RunResult::PrepareFailed;
    }
    // Built on every run but used only when no prompter has been set. It lives on the stack here,
    // so it must outlast the call that builds the formula.
    UiVariablePrompter ui(parent);
    VariablePrompter* prompter = g_prompter ? g_prompter : &ui;
    QString why;
    const QString formula = sBuildSelectionFormula(db, reportId, variables, prompter, &why);
    // A cancelled prompt comes back through the same string as an error and is told apart by its
    // text alone. It must be tested first, or closing the prompt would show an error box.
    if (why == promptCancelledText())
        return RunResult::Cancelled;
    if (!why.isEmpty()) {
        showError(why, parent);
        return RunResult::PrepareFailed;
    }

    ReportEngine engine(db);
    // The type and path matter only for a file, so they are left alone for the other destinations.
    if (destination == kToFile) {
        engine.setExportType(exportType);
        engine.setExportFileName(exportPath);
    }
    engine.setReportFolder(g_folder);
    engine.setReportFileName(info.fileName);
    engine.setReportId(reportId);
    engine.setSelectionFormula(formula);
    engine.setVariables(variables);
    engine.setDestination(destination);
    if (!engine.prepare()) {
        // A missing layout is the engine's failure to run the report at all.
        showError(engine.missingLayout()
                      ? kPrintingError
                      : QStringLiteral("The report \"%1\" could not be produced.\r%2")
                            .arg(info.reportName, engine.errorText()),
                  parent);
        return RunResult::RunFailed;
    }
    const ReportDocument& doc = engine.document();
    // Handled before the hook, so exports write a real file even while a hook is set.
    if (destination == kToFile) {
        if (!engine.exportFile()) {
            showError(QStringLiteral("The report \"%1\" could not be exported.\r%2")
                          .arg(info.reportName, engine.errorText()),
                      parent);
            return RunResult::RunFailed;
        }
        return RunResult::Done;
    }
    if (g_hook) {
        if (g_hook(destination, doc))
            return RunResult::Done;
        showError(kPrintingError, parent);
        return RunResult::RunFailed;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(doc.title);
    preparePageLayout(doc, &printer);
    // The document is held by reference and belongs to the engine, so this must not be kept beyond
    // this call. It may run on a printer that is not valid, which counts as a failure.
    const PrinterPainter paint = [&doc](QPrinter& p) {
        return p.isValid() && renderReport(doc, &p, nullptr);
    };
    if (destination == kToWindow) {
        previewPages(printer, parent, doc.title, paint);
        return RunResult::Done;
    }
    // Only Failed is reported; any other outcome, such as the user closing the dialog, ends as
    // Done.
    if (printPages(printer, parent, paint) == PrintOutcome::Failed) {
        showError(kPrintingError, parent);
        return RunResult::RunFailed;
    }
    return RunResult::Done;
}

bool ensureLayoutFile(Database& db, const QString& fileName, const QString& title, QString* error)
{
    ReportEngine engine(db);
    engine.setReportFolder(g_folder);
    // A blank name counts as success, with nothing written. The search goes through the engine, so
    // a file it would find at run time is never written over.
    if (fileName.trimmed().isEmpty() || !engine.findLayoutFile(fileName).isEmpty())
        return true;
    const QString folder = g_folder.isEmpty() ? ReportEngine::ownReportFolder() : g_folder;
    return writeAutomaticLayout(QDir(folder).filePath(fileName + QStringLiteral(".rpt")), title,
                                error);
}

bool DeleteReport(Database& db, int reportId, QWidget* parent)
{
    // An ID of zero or less means there is nothing to delete, so the user is not asked.
    if (reportId <= 0)
        return false;
    // No, Cancel and a closed box all count as a refusal; only Yes goes on to delete.
    if (systemMessage(QStringLiteral("Are you sure you want to delete the selected report?"),
                      QStringLiteral("Confirm delete"),
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                      parent) != QMessageBox::Yes)
        return false;
    QString why;
    if (!deleteReportRows(db, reportId, &why)) {
        showError(QStringLiteral("The report could not be deleted.\r%1").arg(why), parent);
        return false;
    }
    return true;
}
