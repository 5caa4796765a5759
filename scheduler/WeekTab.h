#pragma once

#include "SchedulePersistence.h"
#include "SchedulerTab.h"

#include <QLineEdit>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollBar;

// The week table: 14 text cells (two shifts of seven days) per employee, painted from a week
// view it does not own. Six cells and eight employees are visible; the first visible column
// and row follow the scroll bars.
class WeekTable : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kVisibleColumns = 6;
    static constexpr int kVisibleRows = 8;

    explicit WeekTable(QWidget* parent = nullptr);
    void setView(const WeekView* view) { m_view = view; }
    void setFirstColumn(int column);
    int firstColumn() const { return m_firstColumn; }
    void setFirstRow(int row);
    int firstRow() const { return m_firstRow; }
    int cellWidth() const { return m_cellWidth; }
    int rowHeight() const { return m_rowHeight; }
    // The pixel rectangle of a cell, scrolling taken into account (may lie outside the widget).
    QRect cellRect(int row, int column) const;
    void setAcceptInput(bool on) { m_accept = on; }
    // The day the cell editor is in: not judged (nor drawn as clashing) until it is left.
    void setEditedDay(int row, int day)
    {
        m_editedRow = row;
        m_editedDay = day;
    }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void cellClicked(int row, int column);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    const WeekView* m_view = nullptr;
    int m_firstColumn = 0;
    int m_firstRow = 0;
    int m_cellWidth = 70;
    int m_rowHeight = 21;
    bool m_accept = false;
    int m_editedRow = -1;
    int m_editedDay = -1;
};

// The employee names beside the week table, one per table row.
class WeekNames : public QWidget
{
    Q_OBJECT
public:
    WeekNames(const WeekTable* table, QWidget* parent = nullptr);
    void setView(const WeekView* view) { m_view = view; }
    void setFirstRow(int row);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    const WeekTable* m_table;
    const WeekView* m_view = nullptr;
    int m_firstRow = 0;
};

// The masked cell editor placed over the cell being edited. Enter and Tab ask for the next
// cell instead of moving the focus; losing the focus commits the cell.
class WeekCellEditor : public QLineEdit
{
    Q_OBJECT
public:
    explicit WeekCellEditor(QWidget* parent = nullptr);

signals:
    void advance();
    void left();

protected:
    bool event(QEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

// The scheduler's Week Schedule tab: one week of every listed employee as text cells, typed
// cell by cell and stored as per-employee week overrides.
class WeekTab : public QWidget, public SchedulerTab
{
    Q_OBJECT
public:
    static constexpr int kLastFirstDay = 4; // Thursday to Saturday is the last view

    WeekTab(SchedulePersistence& store, const SchedulerShared& shared, QWidget* parent = nullptr);

    int rowControls() const override { return SaveCancel | Filter; }
    EditState editState() const override { return m_week.state; }
    bool settle(bool closing) override;
    // The week follows the day tab's date; after a store elsewhere it is read again.
    void prepare(bool savedElsewhere) override;
    void refreshTab(bool loading) override;

    const WeekView& view() const { return m_week; }
    bool loaded() const { return m_loaded; }
    int editRow() const { return m_editRow; }
    int editColumn() const { return m_editColumn; }
    // The template filter of the employee list; applied by the next SetUpWeekTable.
    void setFilter(int templateId) { m_filter = templateId; }

    // The tab's part of the window's tab refresh; loading is true while the window opens.
    void UpdateWeekScheduleTab(bool loading);
    void txtWeekDate_LostFocus();
    void SetUpWeekTable();
    void PutNamesInLabels();
    void ClearWeekTab();
    // Commits the open cell editor, as leaving it would.
    void commitEdit() override;
    // Asks whether to store a changed week. False when the store failed.
    bool askSave();
    bool save() override;
    // Cancel: the view is emptied; the user picks a week again.
    void cancel() override;
    void openEditor(int row, int column);
    // Takes the editor's text into its cell, checked and rounded.
    void MEBLostIt();
    // Judges a day whose cells the editor has left: ordered, or shown as clashing.
    void settleDay(int row, int day);
    // Copies the week to the weeks after it (the week is saved first when changed).
    void copyWeek();

    QLineEdit* txtWeekDate;
    QPushButton* cmdPreviousWeek;
    QPushButton* cmdNextWeek;
    QPushButton* cmdCopyWeek;
    QPushButton* cmdDay[3];
    QLabel* lblDDate[3];
    WeekNames* picWSNames;
    WeekTable* picWeekTable;
    WeekCellEditor* mebPicHour;
    QScrollBar* vscWeekNames;
    QScrollBar* hscWeekHours;
    QLabel* lblWeekStatus;
    QLabel* lblOwnWeek;

signals:
    // The window's tab refresh is due (buttons follow the week state).
    void refresh();
    // A day button asks for the day tab at that date.
    void dayRequested(const DateTime& date);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void stepWeek(int days);
    void daysScrolled(int first);
    void namesScrolled(int first);
    void nextCell();
    void placeEditor();
    void resetEditor();
    void unload();

    SchedulePersistence& m_store;
    const SchedulerShared& m_shared;
    WeekView m_week;
    int m_filter = 0;
    int m_editRow = -1;
    int m_editColumn = -1;
    bool m_loaded = false;
    bool m_firstShow = true;
    bool m_openFirst = false;
    bool m_moving = false;
};
