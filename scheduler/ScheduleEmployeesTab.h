#pragma once

#include "SchedulePersistence.h"
#include "SchedulerTab.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// The scheduler's Employees tab: the first-week and second-week template of the employees
// picked in the list, stored as soon as one is picked.
class ScheduleEmployeesTab : public QWidget, public SchedulerTab
{
    Q_OBJECT
public:
    explicit ScheduleEmployeesTab(SchedulePersistence& store, QWidget* parent = nullptr);

    int rowControls() const override { return 0; }
    void refreshTab(bool loading) override;

signals:
    // Templates were assigned: the views that show them are read again.
    void assigned();

private:
    void FillTempCombos();
    void SelectTempInCombos();
    void assignPicked(int week, int index);
    QStringList selectedIds() const;
    // Employees with weeks of their own from this week on are named in bold; the current
    // one's weeks are listed under the template lists.
    void showOwnWeeks();
    // Gives the selected employees a template's times over a date range.
    void applyTemplate();

    QListWidget* lstENames;
    QPushButton* cmdApplyTemplate;
    QLabel* lblOwnWeeks;
    QComboBox* cboOddWeek;
    QComboBox* cboEvenWeek;

    SchedulePersistence& m_store;
    QVector<TemplateEntry> m_comboTemplates; // cboOddWeek / cboEvenWeek after the blank
    QVector<SchedEmployee> m_employees;      // lstENames
    QHash<QString, QVector<DateTime>> m_own; // weeks of their own from this week on
};
