#pragma once

#include "Database.h"
#include "ReportDefinition.h"
#include "ReportEngine.h"

#include <QString>
#include <functional>

class QWidget;

enum class RunResult
{
    Done,
    PrepareFailed, // the report or its formula could not be read or built
    Cancelled,     // a variable prompt was closed: nothing shown, printed or written
    RunFailed      // the engine failed (reported to the user already)
};

// Produces a report: asks for its variables, runs the engine and sends the pages to the
// preview window (0), the printer (1) or the export file (2). Failures are shown here.
RunResult RunReport(Database& db, int reportId, ReportVariables& variables, int destination,
                    QWidget* parent, int exportType = kExportSpaces,
                    const QString& exportPath = QString());

// Writes an automatic layout file for a report made in the builder, unless its layout file is
// there already, so that the report never depends on a missing one.
bool ensureLayoutFile(Database& db, const QString& fileName, const QString& title,
                      QString* error = nullptr);

// Asks, then removes the report; a failure is shown and the report stays as it was.
bool DeleteReport(Database& db, int reportId, QWidget* parent);

// Test seams: where the layout files are looked for and written (empty: the own folder, then
// the installation's), and a stand-in for the preview and print
// dialogs that receives the laid-out report instead (its answer is the run's success).
namespace ReportRunnerSeams {
void setReportFolder(const QString& folder);
QString reportFolder();
using OutputHook = std::function<bool(int destination, const ReportDocument& doc)>;
void setOutputHook(OutputHook hook);
void setPrompter(VariablePrompter* prompter); // not owned; null: the variable prompt window
VariablePrompter* prompter();
} // namespace ReportRunnerSeams
