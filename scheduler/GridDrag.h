#pragma once

#include "SchedulerModel.h"

// Painting or erasing one grid row by dragging, in slots of 4 or 2 per hour. Whether a press
// paints or erases is read from the matrix. At every moment the run from the anchor to the
// pointer holds the drag's value, and a slot the drag passed over and left is empty, whatever
// it held before the drag: dragging back erases, it never restores.
class GridDrag
{
public:
    bool active() const { return m_active; }
    bool painting() const { return m_set; }
    int row() const { return m_row; }
    int anchor() const { return m_anchor; }
    int end() const { return m_end; }

    // True when slot holds any scheduled quarter.
    static bool bSlotSet(const QuarterMatrix& m, int slot, int row, int slotsPerHour);

    // The press: starts a drag at slot on row (clamped to the day) and sets or clears that slot.
    void NewMouseDown(QuarterMatrix& m, int slot, int row, int slotsPerHour);
    // The move: extends the run from the anchor to slot (clamped to the day). Returns the first
    // and last slot whose content may have changed, for repainting.
    std::pair<int, int> NewMouseMove(QuarterMatrix& m, int slot);
    // Ends the drag; returns the number of shifts the dragged row now holds.
    int release(const QuarterMatrix& m);

private:
    int clampSlot(int slot) const;

    bool m_active = false;
    bool m_set = true;
    int m_row = -1;
    int m_anchor = 0;
    int m_end = 0;
    int m_slotsPerHour = 4;
};
