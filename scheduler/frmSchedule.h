#pragma once

#include "SchedulePersistence.h"
#include "SchedulerTab.h"

#include <QDialog>

class DayTab;
class ScheduleEmployeesTab;
class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class ScheduleReportsTab;
class TemplateTab;
class WeekTab;

// The visual scheduler: shift templates, the day and week schedules, printing and the template
// assignment of employees, over the open database. Modal over the administration window. Each
// tab is a widget of its own behind SchedulerTab; the window owns the row below the tabs and
// settles, saves and cancels whichever tab is current.
class frmSchedule : public QDialog
{
    Q_OBJECT
public:
    enum Tab
    {
        TabTemplates = 0,
        TabDay = 1,
        TabWeek = 2,
        TabReports = 3,
        TabEmployees = 4
    };
    static constexpr int kMaxEmployees = 500;

    explicit frmSchedule(Database& db, QWidget* parent = nullptr);
    ~frmSchedule() override;

    // True when the database holds too many employees for the scheduler, which then closes.
    bool refused() const { return m_refused; }
    const TemplateEditor& templateEditor() const;
    const DayView& dayView() const;
    // The day view's row the four day fields apply to, or -1.
    int dayEmployee() const;
    bool dayLoaded() const;

    // Save and Cancel of the current tab; the refresh of the current tab and the row.
    bool cmdSave_Click();
    void cmdCancel_Click();
    void UpdateTab();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QWidget* buildRow();
    void readSettings();
    void writeSettings();
    SchedulerTab* tab(int index) const;

    void tabChanged(int tab);
    void commitOpenEdit();
    void lockTabs();
    void setTimeFormat(bool twentyFour);
    void openDayAt(const DateTime& date);
    void assigned();

    // The template list of the row (cboSchedules): "All", then the templates by ID.
    void FillScheduleCombo();
    void cboSchedules_Click(int index);
    void templatesChanged();
    void removeAllEntry();
    void restoreAllEntry();
    // The template of an entry of cboSchedules, with or without its "All" on top; 0 for none.
    int comboTemplateId(int index) const;
    void reportSource();

    QTabWidget* tabSchedule;
    QPushButton* cmdSave;
    QPushButton* cmdCancel;
    QPushButton* cmdPrint;
    QPushButton* cmdSavePdf;
    QComboBox* cboTZoom;
    QComboBox* cboZoom;
    QCheckBox* chkHours;
    QComboBox* cboSchedules;
    QPushButton* cmdExit;

    TemplateTab* tabTemplates;
    DayTab* tabDay;
    WeekTab* tabWeek;
    ScheduleReportsTab* tabReports;
    ScheduleEmployeesTab* tabEmployees;

    Database& m_db;
    SchedulePersistence m_store;
    SchedulerShared m_shared;
    QVector<TemplateEntry> m_filterTemplates; // cboSchedules after "All"
    int m_currentTab = 0;
    bool m_loading = true;
    bool m_refused = false;
    bool m_locked = false;
    bool m_switching = false;
    bool m_closed = false;
};
