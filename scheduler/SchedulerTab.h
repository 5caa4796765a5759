#pragma once

#include "SchedulerModel.h"

// What the scheduler window's tabs share: the clock format and the employee filter chosen in
// the row below the tabs, and the date the day tab shows (as typed), which the week and report
// tabs follow.
struct SchedulerShared
{
    bool twentyFour = true;
    int filter = 0; // template ID; 0 lists every employee
    DateTime day = DateTime::noTime();
    QString dayText;
};

// What the scheduler window asks of each of its tabs, so that changing tabs, Save, Cancel and
// closing treat every tab alike.
class SchedulerTab
{
public:
    // The controls of the window's row below the tabs that a tab shows.
    enum RowControl
    {
        SaveCancel = 1,
        TimeFormat = 2,
        TemplateZoom = 4,
        DayZoom = 8,
        Filter = 16,
        Print = 32
    };

    virtual ~SchedulerTab() = default;
    virtual int rowControls() const = 0;
    // Save is offered while Changed, Cancel while Changed or ShiftError; ShiftError locks the
    // other tabs.
    virtual EditState editState() const { return Unchanged; }
    // A field typed into and not yet left counts as left.
    virtual void commitEdit() {}
    // Leaving the tab, or closing the window: changed edits are offered for saving. False when
    // the store failed; the edits stay.
    virtual bool settle(bool closing)
    {
        Q_UNUSED(closing);
        return true;
    }
    // Entering the tab; savedElsewhere when another tab has stored since.
    virtual void prepare(bool savedElsewhere) { Q_UNUSED(savedElsewhere); }
    // Stores the changed edits. False when the store failed.
    virtual bool save() { return true; }
    // Drops the edits.
    virtual void cancel() {}
    // The clock format of the row changed.
    virtual void timeFormatChanged() {}
    // The tab's part of the window's refresh; loading while the window opens.
    virtual void refreshTab(bool loading) = 0;
};
