// The scheduler window's side of its Reports tab: the template list below the tabs, the date
// shared with the day tab, and the print buttons.
#include "ScheduleReportsTab.h"
#include "frmSchedule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

QWidget* frmSchedule::buildReportsTab()
{
    tabReports = new ScheduleReportsTab(m_store);
    connect(tabReports, &ScheduleReportsTab::typeChanged, this, &frmSchedule::reportTypeChanged);
    connect(tabReports, &ScheduleReportsTab::dateLeft, this, [this](const DateTime& d) {
        // The day tab follows the printed date.
        txtDate->setText(DateFormat::shortDate(d));
        txtDate_LostFocus();
    });
    return tabReports;
}

void frmSchedule::connectPrintButtons()
{
    connect(cmdPrint, &QPushButton::clicked, tabReports, &ScheduleReportsTab::cmdPrint_Click);
    connect(cmdSavePdf, &QPushButton::clicked, tabReports, &ScheduleReportsTab::cmdSavePdf_Click);
}

int frmSchedule::comboTemplateId(int index) const
{
    // "All" heads the list except while a template report is chosen.
    const int offset = cboSchedules->count() > m_filterTemplates.size() ? 1 : 0;
    const int i = index - offset;
    return i < 0 || i >= m_filterTemplates.size() ? 0 : m_filterTemplates[i].id;
}

void frmSchedule::removeAllEntry()
{
    if (cboSchedules->count() <= m_filterTemplates.size())
        return;
    const QSignalBlocker b(cboSchedules);
    const int current = cboSchedules->currentIndex();
    cboSchedules->removeItem(0);
    // "All" chosen leaves no template chosen; any other entry stays chosen.
    cboSchedules->setCurrentIndex(current <= 0 ? -1 : current - 1);
}

void frmSchedule::restoreAllEntry()
{
    if (cboSchedules->count() > m_filterTemplates.size())
        return;
    const QSignalBlocker b(cboSchedules);
    const int current = cboSchedules->currentIndex();
    cboSchedules->insertItem(0, QStringLiteral("All"));
    cboSchedules->setCurrentIndex(current < 0 ? 0 : current + 1);
}

void frmSchedule::reportTypeChanged(int type)
{
    if (type == int(ReportType::Template))
        removeAllEntry();
    else
        restoreAllEntry();
    tabReports->setSource(comboTemplateId(cboSchedules->currentIndex()), m_filter, m_twentyFour);
}

void frmSchedule::prepareReportsTab()
{
    if (!m_day.date.isNoTime())
        tabReports->txtPrintDate->setText(DateFormat::shortDate(m_day.date));
    // Schedules saved on the other tabs since the last visit show up.
    tabReports->reload();
}

void frmSchedule::UpdateReportsTab()
{
    for (QWidget* w : std::initializer_list<QWidget*>{cmdSave, cmdCancel, cboZoom, cboTZoom})
        w->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{chkHours, cboSchedules, cmdPrint})
        w->show();
    cmdPrint->setEnabled(true);
    if (tabReports->settings().type == ReportType::Template)
        removeAllEntry();
    if (!tabReports->wasShown()) {
        if (cboSchedules->count() == 0)
            FillScheduleCombo();
        tabReports->setSource(comboTemplateId(cboSchedules->currentIndex()), m_filter,
                              m_twentyFour);
        tabReports->firstShow();
        return; // a date put in the box refreshed the tab already
    }
    tabReports->setSource(comboTemplateId(cboSchedules->currentIndex()), m_filter, m_twentyFour);
}
