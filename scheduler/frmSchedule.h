#pragma once

#include "ScheduleGrid.h"
#include "SchedulePersistence.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;
class QTabWidget;
class WeekTab;
class ScheduleReportsTab;

// The visual scheduler: shift templates, the day schedule and the template assignment of
// employees, over the open database. Modal over the administration window.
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
    static constexpr int kVisibleNames = 13;

    explicit frmSchedule(Database& db, QWidget* parent = nullptr);
    ~frmSchedule() override;

    bool refused() const { return m_refused; }
    const TemplateEditor& templateEditor() const { return m_tmpl; }
    const DayView& dayView() const { return m_day; }
    // The day view's row the four day fields apply to, or -1.
    int dayEmployee() const { return m_dayEmployee; }
    bool dayLoaded() const { return m_dayLoaded; }

    // The window's buttons and lists, as tests and the tab refreshes use them.
    bool cmdSave_Click();
    void cmdCancel_Click();
    void UpdateTab();

    QTabWidget* tabSchedule;
    QPushButton* cmdSave;
    QPushButton* cmdCancel;
    QPushButton* cmdPrint;
    QComboBox* cboTZoom;
    QComboBox* cboZoom;
    QCheckBox* chkHours;
    QComboBox* cboSchedules;
    QPushButton* cmdExit;

    // Shift Templates
    QLabel* lblSched;
    QListWidget* lstSchedules;
    QPushButton* cmdNew;
    QPushButton* cmdDelete;
    QLabel* lblETemp;
    QLineEdit* txtTempName;
    QListWidget* lstDays;
    QLineEdit* mebTFrom1;
    QLineEdit* mebTTo1;
    QLineEdit* mebTFrom2;
    QLineEdit* mebTTo2;
    ScheduleGrid* picTemplate;
    HourCaptions* lblTCol;
    QScrollBar* hscHrs;

    // Day Schedule
    QLineEdit* txtDate;
    QPushButton* cmdPreviousDay;
    QPushButton* cmdNextDay;
    QLabel* lblDay;
    QListWidget* lstNames;
    QScrollBar* vscNames;
    ScheduleGrid* picTable;
    HourCaptions* lblCol;
    QScrollBar* hscHours;
    QLineEdit* mebFrom1;
    QLineEdit* mebTo1;
    QLineEdit* mebFrom2;
    QLineEdit* mebTo2;

    // Week Schedule
    WeekTab* tabWeek;
    // Reports
    ScheduleReportsTab* tabReports;
    QPushButton* cmdSavePdf;

    // Employees
    QListWidget* lstENames;
    QComboBox* cboOddWeek;
    QComboBox* cboEvenWeek;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QWidget* buildRow();
    QWidget* buildTemplateTab();
    QWidget* buildDayTab();
    QWidget* buildEmployeesTab();
    void readSettings();
    void writeSettings();

    // Shell
    void tabChanged(int tab);
    bool settleTab(int tab, bool closing);
    void prepareTab(int tab);
    void commitOpenEdit();
    void lockTabs(bool locked);
    QString timeText(const DateTime& t) const;
    std::optional<DateTime> fieldTime(const QString& text) const;
    void setTimeFormat(bool twentyFour);
    void zoomChanged(ScheduleGrid* grid, QComboBox* box, QScrollBar* bar, HourCaptions* captions);
    void gridReleased(ScheduleGrid* grid, EditState& state, int row, int shifts);

    // Shift Templates
    void UpdateTemplateTab();
    void FillTemplateList();
    void lstSchedules_Click();
    void lstDays_Click();
    void ClearTemplate();
    void cmdNew_Click();
    void cmdDelete_Click();
    void txtTempName_LostFocus();
    void templateFieldLeft(int field);
    void fillTemplateFields();
    void templatePressed(int row);
    void templateReleased(int row, int shifts);
    bool saveTemplate();

    // Day Schedule
    void UpdateDayScheduleTab();
    void txtDate_LostFocus();
    void stepDay(int days);
    void SetUpDayTable();
    void PutNamesInList(int first);
    void lstNames_Click();
    void vscNames_Change(int first);
    void dayFieldLeft(int field);
    void fillDayFields();
    void dayPressed(int row);
    void dayReleased(int row, int shifts);
    void clearDayView();
    bool askSaveDay();
    void FillScheduleCombo();
    void cboSchedules_Click(int index);

    // Reports
    QWidget* buildReportsTab();
    void connectPrintButtons(); // the row below the tabs comes after the tabs
    void UpdateReportsTab();
    void prepareReportsTab();
    void reportTypeChanged(int type);
    void removeAllEntry();
    void restoreAllEntry();
    // The template of an entry of cboSchedules, with or without its "All" on top; 0 for none.
    int comboTemplateId(int index) const;

    // Employees
    void UpdateEmployeesTab();
    void FillTempCombos();
    void SelectTempInCombos();
    void assignPicked(int week, int index);

    // Week Schedule
    void UpdateWeekScheduleTab();
    void openDayAt(const DateTime& date);

    void fillFields(QLineEdit* const fields[4], TimeFields& held, const QuarterMatrix& m, int row);
    void emptyFields(QLineEdit* const fields[4], TimeFields& held, bool enable);
    bool applyField(QLineEdit* field, DateTime& held);

    Database& m_db;
    SchedulePersistence m_store;
    TemplateEditor m_tmpl;
    DayView m_day;
    TimeFields m_tmplHeld;
    TimeFields m_dayHeld;
    QVector<TemplateEntry> m_listTemplates;   // lstSchedules, by name
    QVector<TemplateEntry> m_filterTemplates; // cboSchedules after "All"
    QVector<TemplateEntry> m_comboTemplates;  // cboOddWeek / cboEvenWeek after the blank
    QVector<SchedEmployee> m_employees;       // lstENames
    int m_filter = 0;
    int m_dayEmployee = -1;
    int m_currentTab = 0;
    int m_lockedDay = -1;
    int m_lockedTemplate = -1;
    bool m_twentyFour = true;
    bool m_loading = true;
    bool m_refused = false;
    bool m_dayFirstShow = true;
    bool m_dayLoaded = false;
    bool m_locked = false;
    bool m_switching = false;
    bool m_closed = false;
};
