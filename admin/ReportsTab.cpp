/*
 * Builds the report list and its command buttons, and sends the chosen report to the preview, the
 * printer or the export dialog. open() reads the rows, UpdateReportsTab() then shows them, and
 * close() drops them. A row number in the list is also used as a position in the record set, so
 * both must keep the same order. Choosing a row moves the set to that report and loads its
 * variables, which the preview, print and export commands then share until another choice clears
 * them.
 */
#include "ReportsTab.h"

#include "Database.h"
#include "ListHelpers.h"
#include "ReportRunner.h"
#include "frmExport.h"
#include "frmReportBuilder.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
QPushButton* button(const QString& text, QWidget* parent, const QString& name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}
} // namespace

ReportsTab::ReportsTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabReports"));
    auto* fraList = new QGroupBox(QStringLiteral(" Available Reports "), this);
    fraList->setObjectName(QStringLiteral("fraReports"));
    lstReportNames = new QListWidget(fraList);
    lstReportNames->setObjectName(QStringLiteral("lstReportNames"));
    auto* l1 = new QVBoxLayout(fraList);
    l1->addWidget(lstReportNames);
    auto* fraCmd = new QGroupBox(QStringLiteral(" Commands "), this);
    fraCmd->setObjectName(QStringLiteral("fraCommands"));
    cmdPrintPreview =
        button(QStringLiteral("Print P&review"), fraCmd, QStringLiteral("cmdPrintPreview"));
    cmdPrint = button(QStringLiteral("&Print"), fraCmd, QStringLiteral("cmdPrint"));
    cmdExport = button(QStringLiteral("&Export"), fraCmd, QStringLiteral("cmdExport"));
    cmdVisualBuilder =
        button(QStringLiteral("Visual &Builder"), fraCmd, QStringLiteral("cmdVisualBuilder"));
    auto* l2 = new QVBoxLayout(fraCmd);
    for (QPushButton* b : {cmdPrintPreview, cmdPrint, cmdExport, cmdVisualBuilder})
        l2->addWidget(b);
    l2->addStretch();
    auto* lay = new QHBoxLayout(this);
    lay->addWidget(fraList, 3);
    lay->addWidget(fraCmd, 1);
    connect(lstReportNames, &QListWidget::currentRowChanged, this, &ReportsTab::reportChosen);
    connect(cmdPrintPreview, &QPushButton::clicked, this, [this] { runChosenReport(0); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { runChosenReport(1); });
    connect(cmdExport, &QPushButton::clicked, this, [this] { runChosenReport(2); });
    connect(cmdVisualBuilder, &QPushButton::clicked, this, [this] {
        if (!m_db)
            return;
        {
            // The inner block destroys the dialog before the reports are read again.
            frmReportBuilder builder(*m_db, window());
            builder.exec();
        }
        // The builder may have added, renamed or removed reports.
        if (m_reports)
            m_reports->requery();
        // Cleared here because UpdateReportsTab() blocks the list's signals, so reportChosen()
        // does not run to do it.
        m_variables.clear();
        UpdateReportsTab();
    });
}

ReportsTab::~ReportsTab() = default;

bool ReportsTab::open(Database& db)
{
    m_db = &db;
    m_variables.clear();
    m_reports = db.openSet(QStringLiteral("Select * From Reports Order By ReportName"), {},
                           QStringLiteral("Reports"), QStringLiteral("ReportId"));
    return m_reports != nullptr;
}

void ReportsTab::close()
{
    m_reports.reset();
    m_variables.clear();
    m_db = nullptr;
}

void ReportsTab::UpdateReportsTab()
{
    // Emptying the list can change its current row; unblocked, that would run reportChosen() for a
    // choice the user never made.
    const QSignalBlocker block(lstReportNames);
    lstReportNames->clear();
    if (m_reports)
        FillListFromColumn(*m_reports, QStringLiteral("ReportName"), lstReportNames);
    lstReportNames->setCurrentRow(-1);
    // Called directly, since the blocked signal cannot bring the buttons up to date.
    UpdateReportsTabButtons();
}

void ReportsTab::UpdateReportsTabButtons()
{
    const bool selected = lstReportNames->currentRow() >= 0;
    cmdPrintPreview->setEnabled(selected);
    cmdPrint->setEnabled(selected);
    cmdExport->setEnabled(selected);
}

void ReportsTab::reportChosen()
{
    // The old variables go first, so with no row chosen, or one the set cannot move to, none of
    // another report's values remain.
    m_variables.clear();
    if (m_db && m_reports && lstReportNames->currentRow() >= 0 &&
        m_reports->setPosition(lstReportNames->currentRow()))
        m_variables =
            LoadReportVariables(*m_db, m_reports->field(QStringLiteral("ReportId")).toInt());
    UpdateReportsTabButtons();
}

void ReportsTab::runChosenReport(int destination)
{
    // The report is taken from the set's current row, which reportChosen() placed; the list is
    // checked too, because the set can still stand on a row when nothing is chosen.
    if (!m_db || !m_reports || !m_reports->hasRow() || lstReportNames->currentRow() < 0)
        return;
    const int id = m_reports->field(QStringLiteral("ReportId")).toInt();
    if (destination == 2) {
        frmExport dlg(*m_db, id, m_reports->text(QStringLiteral("ReportName")), m_variables, this);
        dlg.exec();
        return;
    }
    RunReport(*m_db, id, m_variables, destination, this);
}
