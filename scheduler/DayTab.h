#pragma once

#include "HourGridTab.h"

class QLabel;
class QListWidget;
class QPushButton;

// The scheduler's Day Schedule tab: one day of every listed employee on an hour grid, one row
// each, stored as per-employee week overrides.
class DayTab : public HourGridTab
{
    Q_OBJECT
public:
    static constexpr int kVisibleNames = 13;

    DayTab(SchedulePersistence& store, const SchedulerShared& shared, QWidget* parent = nullptr);

    const DayView& view() const { return m_day; }
    // The view's row the four fields apply to, or -1.
    int employee() const { return m_dayEmployee; }
    bool loaded() const { return m_dayLoaded; }
    // The date box as typed.
    QString dateText() const;
    // Shows the day, as if it had been typed into the date box.
    void showDate(const DateTime& date);
    // Reads the day again after the assignments changed.
    void reload();
    // The employee filter changed: the list is read again from its top.
    void filterChanged();
    // Offers changed schedules for saving. False when the store failed.
    bool askSave();

    int rowControls() const override { return SaveCancel | TimeFormat | DayZoom | Filter; }
    EditState editState() const override { return m_day.state; }
    bool settle(bool closing) override;
    void prepare(bool savedElsewhere) override;
    bool save() override;
    void cancel() override;
    void refreshTab(bool loading) override;

protected:
    int fieldRow() const override;
    QuarterMatrix& fieldMatrix() override { return m_day.matrix; }
    void fieldsApplied(int row) override;
    void fillFields() override;
    bool acceptsPress(int row) const override;
    void rowPressed(int row) override;
    void rowReleased(int row, int shifts) override;

private:
    void txtDate_LostFocus();
    void stepDay(int days);
    void SetUpDayTable();
    void PutNamesInList(int first);
    void lstNames_Click();
    void vscNames_Change(int first);
    void clearDayView();

    QLineEdit* txtDate;
    QPushButton* cmdPreviousDay;
    QPushButton* cmdNextDay;
    QLabel* lblDay;
    QListWidget* lstNames;
    QScrollBar* vscNames;

    DayView m_day;
    int m_dayEmployee = -1;
    bool m_dayFirstShow = true;
    bool m_dayLoaded = false;
};
