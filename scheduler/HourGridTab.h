#pragma once

#include "ScheduleGrid.h"
#include "SchedulePersistence.h"
#include "SchedulerTab.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollBar;

// What the Shift Templates and Day Schedule tabs have in common: an hour grid with its
// captions and hour scroll bar, edited by dragging, and four time fields (From, To, From, To)
// that show and set one row of the grid.
class HourGridTab : public QWidget, public SchedulerTab
{
    Q_OBJECT
public:
    // The grid, its captions (labels captionPrefix0 ..., in a frame named captionFrame), its
    // hour bar and the four fields are named as given.
    HourGridTab(SchedulePersistence& store, const SchedulerShared& shared, const QString& grid,
                const QString& captionPrefix, const QString& captionFrame, const QString& hourBar,
                const QStringList& fields, QWidget* parent = nullptr);

    // The zoom entries of the row's list: "8 hours", "16 hours", "24 hours".
    static QStringList zoomEntries();
    void setZoom(int zoom);
    void commitEdit() override;
    void timeFormatChanged() override;

signals:
    // The window's refresh is due (its row follows the tab's state).
    void refresh();

protected:
    // The row the four fields show and set (-1 for none), and the matrix it is a row of.
    virtual int fieldRow() const = 0;
    virtual QuarterMatrix& fieldMatrix() = 0;
    // The fields' shifts were written into the row: the tab marks the edit and redraws.
    virtual void fieldsApplied(int row) = 0;
    // The fields show the chosen row again.
    virtual void fillFields() = 0;
    // Whether a press on the grid's row may edit it; then the drag's press and release.
    virtual bool acceptsPress(int row) const = 0;
    virtual void rowPressed(int row) = 0;
    virtual void rowReleased(int row, int shifts) = 0;

    // Tab and Enter lead through the fields and on to after.
    void chainFields(QWidget* after);
    void showHeaders();
    void fillFieldsFrom(const QuarterMatrix& m, int row);
    void emptyFields(bool enable);
    void enableFields(bool enable);
    // A field was left: the four fields, read together, become the row's shifts, or the
    // message line under them says why they cannot.
    void fieldLeft(int field);
    // False, after saying why, while the fields hold times that could not be applied: a save
    // must not store a grid that differs from what the fields show.
    bool fieldsSettled();
    // Two shifts at most make a plain change; a third one is shown and locks the row.
    void gridReleased(EditState& state, int row, int shifts);

    SchedulePersistence& m_store;
    const SchedulerShared& m_shared;
    ScheduleGrid* m_grid;
    HourCaptions* m_captions;
    QScrollBar* m_hourBar;
    QLineEdit* m_fields[4];
    // The message line under the fields; it keeps its height when empty.
    QLabel* m_status;
    TimeFields m_held;

private:
    void showProblem(const QString& text);
    bool m_pending = false; // the fields hold times the row did not take
    QString m_shown[4];     // the fields as last filled from the row
};
