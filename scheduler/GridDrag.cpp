/*
 * Turns a press, its moves and its release into quarter-hour bits of one matrix row. The press
 * fixes the anchor slot and whether the drag sets or clears, and later moves reuse both. The
 * matrix is passed in on every call and not kept, so the caller must hand over the same one until
 * the release.
 */
#include "GridDrag.h"

#include <algorithm>

namespace {

quint8 slotMask(int slot, int slotsPerHour)
{
    if (slotsPerHour == 1)
        return 15;
    // With 2 slots per hour, slot 5 lies in hour 2 with within = 1, so the mask is 3, the last two
    // quarters; slot 4 gives 12.
    const int width = 4 / slotsPerHour;
    const int within = slot % slotsPerHour;
    // Flag 8 is the hour's first quarter.
    return quint8(((1 << width) - 1) << (4 - width * (within + 1)));
}

} // namespace

bool GridDrag::bSlotSet(const QuarterMatrix& m, int slot, int row, int slotsPerHour)
{
    if (!m.hasRow(row) || slot < 0 || slot >= kHours * slotsPerHour)
        return false;
    return (m.at(slot / slotsPerHour, row) & slotMask(slot, slotsPerHour)) != 0;
}

int GridDrag::clampSlot(int slot) const
{
    return std::clamp(slot, 0, kHours * m_slotsPerHour - 1);
}

void GridDrag::NewMouseDown(QuarterMatrix& m, int slot, int row, int slotsPerHour)
{
    m_active = false;
    if (!m.hasRow(row) || (slotsPerHour != 1 && slotsPerHour != 2 && slotsPerHour != 4))
        return;
    m_slotsPerHour = slotsPerHour;
    m_row = row;
    m_anchor = m_end = clampSlot(slot);
    // A half-hour slot with just one quarter scheduled counts as set, so pressing it erases.
    m_set = !bSlotSet(m, m_anchor, row, slotsPerHour);
    SetBit(m, m_anchor, row, slotsPerHour, m_set);
    m_active = true;
}

std::pair<int, int> GridDrag::NewMouseMove(QuarterMatrix& m, int slot)
{
    // An empty range, last before first, tells the caller there is nothing to repaint.
    if (!m_active)
        return {0, -1};
    const int p = clampSlot(slot);
    const int a = m_anchor;
    auto within = [](int s, int x, int y) { return s >= std::min(x, y) && s <= std::max(x, y); };
    // The span must include the old end, or slots left behind would stay painted. With anchor 10,
    // old end 14 and pointer 8, slots 8 to 10 take the drag's value and 11 to 14 are cleared.
    const int lo = std::min({a, m_end, p});
    const int hi = std::max({a, m_end, p});
    for (int s = lo; s <= hi; ++s) {
        if (within(s, a, p))
            SetBit(m, s, m_row, m_slotsPerHour, m_set);
        else if (within(s, a, m_end))
            SetBit(m, s, m_row, m_slotsPerHour, false);
    }
    m_end = p;
    return {lo, hi};
}

int GridDrag::release(const QuarterMatrix& m)
{
    m_active = false;
    return m.hasRow(m_row) ? nTimesInRow(m, m_row, kHours) : 0;
}
