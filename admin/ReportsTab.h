#pragma once

#include "ReportDefinition.h"

#include <QWidget>
#include <memory>

class Database;
class QListWidget;
class QPushButton;
class RecordSet;

// The Reports tab of the administration window: the saved reports and the commands on the one
// chosen. Its controls are its own; tests reach them by their object names.
class ReportsTab : public QWidget
{
    Q_OBJECT
public:
    explicit ReportsTab(QWidget* parent = nullptr);
    ~ReportsTab() override;

    // Reads the report list from the database; false when it could not be read.
    bool open(Database& db);
    // Lets go of the rows read (before the database they came from closes).
    void close();
    // Fills the list again from the rows read, with nothing chosen.
    void UpdateReportsTab();
    // The tab has nothing to save.
    bool isDirty() const { return false; }

private:
    void UpdateReportsTabButtons();
    void reportChosen();
    void runChosenReport(int destination); // 0 preview, 1 printer, 2 the export dialog

    Database* m_db = nullptr;
    std::unique_ptr<RecordSet> m_reports;
    ReportVariables m_variables; // of the chosen report, kept between its runs
    QListWidget* lstReportNames;
    QPushButton* cmdPrintPreview;
    QPushButton* cmdPrint;
    QPushButton* cmdExport;
    QPushButton* cmdVisualBuilder;
};
