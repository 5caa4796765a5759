/*
 * Turns stored seconds, typed text and week cells into quarter-hour shifts and back, and words the
 * messages for entries that cannot be shifts. A day is held as 96 flags in a matrix row; stored or
 * typed ranges are rounded, set as flags, and read back as runs of set flags. Because a row keeps
 * only flags, two shifts that touch or overlap come back as one, so typed entries are checked for
 * a clash before they reach a row. Midnight at the day's end is quarter 96 or minute 1440 in
 * memory, but 0 in the time fields and records.
 */
#include "SchedulerModel.h"

#include "TypedInput.h"
#include <QLocale>

namespace {

// Quarter index of a minute of the day, rounded as typed times are: 0-7 down, 8-22 to :15,
// 23-37 to :30, 38-52 to :45, 53-59 up to the next hour (which may be 96, the day's end).
int roundedQuarter(int minuteOfDay)
{
    return (minuteOfDay / 60) * 4 + (minuteOfDay % 60 + 7) / 15;
}

// The first quarter of the hour is the highest bit: q 33 (08:15) has remainder 1 and gives 4.
quint8 quarterMask(int q)
{
    return quint8(8 >> (q % 4));
}

// Sets the half-open range from..to, so an end of 96 stops at quarter 95 and the byte of hour 24
// stays 0. Both ends are clamped, and a reversed or empty range sets nothing. Flags already in the
// row remain.
void setQuarters(QuarterMatrix::Row& row, int from, int to)
{
    from = qBound(0, from, kQuarters);
    to = qBound(0, to, kQuarters);
    for (int q = from; q < to; ++q)
        row[std::size_t(q / 4)] |= quarterMask(q);
}

// Each change from clear to set opens a shift and each further set quarter moves its end along.
// Flags for 08:00-12:00 and 12:00-16:00 therefore give the single shift {32, 64}. A run that
// reaches the last quarter ends at 96.
QVector<Shift> shiftsOf(const QuarterMatrix::Row& row)
{
    QVector<Shift> out;
    bool inShift = false;
    for (int q = 0; q < kQuarters; ++q) {
        const bool set = row[std::size_t(q / 4)] & quarterMask(q);
        if (set && !inShift)
            out.append({q, q + 1});
        else if (set)
            out.last().end = q + 1;
        inShift = set;
    }
    return out;
}

// Keeps an unset time apart from midnight, which is a real value of 0 seconds.
std::optional<int> secsOf(const DateTime& t)
{
    if (t.isNoTime())
        return std::nullopt;
    return int(t.secondsOfDay());
}

// A typed or stored "hh:mm"; "24:00" only where allowed. Minutes of the day, or -1.
int cellMinutes(const QString& text, bool allow24)
{
    if (allow24 && text == QLatin1String("24:00"))
        return 1440;
    const std::optional<DateTime> t = parseTimeOfDay(text, ClockForm::TwentyFour);
    return t ? t->hour() * 60 + t->minute() : -1;
}

} // namespace

int nEmployeeRow(const QVector<SchedEmployee>& employees, const QString& userId)
{
    for (int i = 0; i < employees.size(); ++i)
        if (employees[i].userId == userId)
            return i;
    return -1;
}

// Leaves the matrix with exactly this many rows. A change of row count replaces all rows with
// zeroed ones; otherwise the loop clears the first hours in place.
void InitMatrix(QuarterMatrix& m, int hours, int rows)
{
    if (m.rows() != rows)
        m.resize(rows);
    for (int r = 0; r < rows; ++r)
        for (int h = 0; h < qMin(hours, kHours + 1); ++h)
            m.at(h, r) = 0;
}

DateTime dAdjustMinutes(int minutes, int hours)
{
    const int total = hours * 60 + ((minutes + 7) / 15) * 15;
    // The remainder wraps the day's end: 23:53 rounds to 1440 minutes and becomes 00:00.
    return DateTime::fromSeconds(qint64(total % 1440) * 60);
}

void HourToMatrix(QuarterMatrix& m, int row, int startHour, int startMinute, int endHour,
                  int endMinute)
{
    if (!m.hasRow(row))
        return;
    // Only an end in another hour is moved to 24, so 00:00 to 00:00 stays an empty range. A caller
    // that means the whole day passes 24 as the end hour.
    if (startHour != endHour && endHour == 0 && endMinute == 0)
        endHour = 24;
    QuarterMatrix::Row r = m.row(row);
    // A reversed range sets nothing rather than stray flags.
    setQuarters(r, startHour * 4 + startMinute / 15, endHour * 4 + endMinute / 15);
    for (int h = 0; h <= kHours; ++h)
        m.at(h, row) = r[std::size_t(h)];
}

// The slot counts from midnight in units of the grid's own width. Slot 17 at two per hour is hour
// 8, part 1, mask 3, which is 08:30-09:00; slot 35 at four per hour is hour 8, part 3, mask 1,
// which is 08:45-09:00. An unknown row, a negative slot or another grid width changes nothing.
void SetBit(QuarterMatrix& m, int slot, int row, int slotsPerHour, bool set)
{
    if (!m.hasRow(row) || slot < 0 || (slotsPerHour != 1 && slotsPerHour != 2 && slotsPerHour != 4))
        return;
    const int hour = slot / slotsPerHour;
    // Slots past the day are ignored, which keeps hour 24 at 0.
    if (hour >= kHours)
        return;
    const int part = slot - hour * slotsPerHour;
    quint8 mask = 15;
    if (slotsPerHour == 2)
        mask = part == 0 ? 12 : 3;
    else if (slotsPerHour == 4)
        mask = quint8(1 << (slotsPerHour - part - 1));
    if (set)
        m.at(hour, row) |= mask;
    else
        m.at(hour, row) &= quint8(~mask & 0x0F);
}

// Counts the changes from clear to set, so touching ranges count once. A result above two means
// the row holds more shifts than a day's record can store.
int nTimesInRow(const QuarterMatrix& m, int row, int hours)
{
    if (!m.hasRow(row))
        return 0;
    int count = 0;
    bool previous = false;
    for (int q = 0; q < qMin(hours, kHours) * 4; ++q) {
        const bool set = m.at(q / 4, row) & quarterMask(q);
        if (set && !previous)
            ++count;
        previous = set;
    }
    return count;
}

// For example, 08:10 to 16:29 becomes quarters 33 and 66, 08:15-16:30, while 09:00 to 09:07 rounds
// to 36 at both ends and gives nothing.
std::optional<Shift> roundedShift(std::optional<int> inSecs, std::optional<int> outSecs)
{
    const auto m = shiftMinutes(inSecs, outSecs);
    if (!m)
        return std::nullopt;
    const int start = roundedQuarter(m->start);
    const int end = roundedQuarter(m->end); // 1440 is the day's end, 96
    if (start >= kQuarters || end <= start)
        return std::nullopt;
    return Shift{start, end};
}

bool TextToMatrix(int row, QuarterMatrix& m, const TimeFields& fields)
{
    if (!m.hasRow(row))
        return false;
    // Both pairs are judged before the row is touched, so a failed call keeps the old shifts. When
    // just one pair is a shift, the row is rebuilt from that one and the other pair is dropped.
    const auto s1 = roundedShift(secsOf(fields.from1), secsOf(fields.to1));
    const auto s2 = roundedShift(secsOf(fields.from2), secsOf(fields.to2));
    if (!s1 && !s2)
        return false;
    // HourToMatrix only adds flags, so the old ones must go first.
    m.clearRow(row);
    for (const auto& s : {s1, s2})
        if (s)
            HourToMatrix(m, row, s->start / 4, s->start % 4 * 15, s->end / 4, s->end % 4 * 15);
    return true;
}

QVector<Shift> shiftsInRow(const QuarterMatrix& m, int row)
{
    return m.hasRow(row) ? shiftsOf(m.row(row)) : QVector<Shift>{};
}

TimeFields PutTimeInTextField(const QuarterMatrix& m, int row, int hours)
{
    Q_UNUSED(hours);
    TimeFields f;
    const QVector<Shift> shifts = shiftsInRow(m, row);
    // A shift's end of 96 wraps to 0 here, so the day's end appears as 00:00.
    auto time = [](int q) { return DateTime::fromSeconds(qint64(q % kQuarters) * 15 * 60); };
    if (!shifts.isEmpty()) {
        f.from1 = time(shifts.first().start);
        f.to1 = time(shifts.first().end);
    }
    if (shifts.size() > 1) {
        f.from2 = time(shifts.last().start);
        f.to2 = time(shifts.last().end);
    }
    return f;
}

// All four columns are emptied first, so a shift removed from the row does not linger in the
// record. Quarters are stored as seconds: an end of 66 becomes 59400, and an end of 96 is stored
// as 0.
void MatrixToHours(const QuarterMatrix& m, ShiftRecord& record, int row, int weekday, int hours)
{
    Q_UNUSED(hours);
    for (int k = 1; k <= 2; ++k) {
        record.in(weekday, k).reset();
        record.out(weekday, k).reset();
    }
    const QVector<Shift> shifts = shiftsInRow(m, row);
    for (int k = 1; k <= qMin(2, int(shifts.size())); ++k) {
        const Shift& s = shifts[k - 1];
        record.in(weekday, k) = s.start * 15 * 60;
        record.out(weekday, k) = (s.end % kQuarters) * 15 * 60;
    }
}

// Each stored pair is rounded on its own and a pair that is no shift is skipped. Overlapping pairs
// simply merge in the flags.
QuarterMatrix::Row dayRow(const ShiftRecord& record, int weekday)
{
    QuarterMatrix::Row row{};
    for (int k = 1; k <= 2; ++k)
        if (const auto s = roundedShift(record.in(weekday, k), record.out(weekday, k)))
            setQuarters(row, s->start, s->end);
    return row;
}

// Row d receives weekday d, with Sunday as 0; rows beyond the seventh stay clear.
void TableToMatrix(QuarterMatrix& m, int hours, int days, int shifts, const ShiftRecord& record)
{
    Q_UNUSED(shifts);
    InitMatrix(m, hours, days);
    for (int d = 0; d < qMin(days, 7); ++d)
        TableToDayMatrix(m, d, 2, record, d);
}

void TableToDayMatrix(QuarterMatrix& m, int row, int shifts, const ShiftRecord& record, int weekday)
{
    Q_UNUSED(shifts);
    if (!m.hasRow(row))
        return;
    const QuarterMatrix::Row r = dayRow(record, weekday);
    // The row is overwritten rather than added to, so nothing of its earlier content survives.
    for (int h = 0; h <= kHours; ++h)
        m.at(h, row) = r[std::size_t(h)];
}

// The result has a fixed shape, five characters on each side of a three-character separator, and
// parseCell depends on it.
QString cellText(int startMinutes, int endMinutes)
{
    return shiftTimeText(startMinutes, true) + QStringLiteral(" - ") +
           shiftTimeText(endMinutes, true);
}

// Goes through the flags instead of the stored times, so the cells show rounded times in day order
// and stored shifts that touch fill one cell.
std::array<QString, 2> dayCells(const ShiftRecord& record, int weekday)
{
    std::array<QString, 2> cells;
    const QVector<Shift> shifts = shiftsOf(dayRow(record, weekday));
    for (int k = 0; k < qMin(2, int(shifts.size())); ++k)
        cells[std::size_t(k)] = cellText(shifts[k].start * 15, shifts[k].end * 15);
    return cells;
}

void TableToWeekMatrix(WeekCellTable& table, int row, int shifts, const ShiftRecord& record)
{
    Q_UNUSED(shifts);
    if (row < 0 || row >= table.rows())
        return;
    for (int d = 0; d < 7; ++d) {
        const auto cells = dayCells(record, d);
        // Both cells are written even when empty, which removes text left from an earlier load.
        table.cell(row, 2 * d) = cells[0];
        table.cell(row, 2 * d + 1) = cells[1];
    }
}

DateTime dWeekStartDate(const DateTime& date)
{
    // The day number counts from 1 for Sunday, so a Wednesday, 4, goes back three days and a
    // Sunday stays. The time of day is dropped.
    return date.datePart().addDays(-(date.dayOfWeek() - 1));
}

// Reads the first and last five characters and ignores what lies between. It does not check that
// the end follows the start, and the two outputs may have been overwritten even when it returns
// false.
bool parseCell(const QString& cell, int& startMinutes, int& endMinutes)
{
    if (cell.size() < 13)
        return false;
    startMinutes = cellMinutes(cell.left(5), false);
    endMinutes = cellMinutes(cell.right(5), true);
    if (startMinutes < 0 || endMinutes < 0)
        return false;
    if (endMinutes == 0)
        endMinutes = 1440;
    return true;
}

// An empty, unreadable or reversed cell adds no flags. Minutes are cut down to the quarter here,
// not rounded; cells built by dayCells or bWeekCellEntry already lie on quarters.
QuarterMatrix::Row cellsRow(const QString& cell1, const QString& cell2)
{
    QuarterMatrix::Row row{};
    for (const QString* c : {&cell1, &cell2}) {
        int s = 0;
        int e = 0;
        if (parseCell(*c, s, e))
            setQuarters(row, s / 15, e / 15);
    }
    return row;
}

bool CheckShifts(QString& cell1, QString& cell2, QString* clash)
{
    int s1 = 0, e1 = 0, s2 = 0, e2 = 0;
    const bool has1 = parseCell(cell1, s1, e1);
    const bool has2 = parseCell(cell2, s2, e2);
    // With no readable second cell there is nothing to order or compare. This return and the next
    // leave clash untouched, so a caller should look at it only after a false result.
    if (!has2)
        return true;
    if (!has1) {
        // The earlier shift always sits in the first cell.
        cell1 = cell2;
        cell2.clear();
        return true;
    }
    if (s2 < s1) {
        // The minutes must change places along with the texts, since the clash check below uses
        // them.
        std::swap(cell1, cell2);
        std::swap(s1, s2);
        std::swap(e1, e2);
    }
    const QString why = sShiftsClash({s1 / 15, e1 / 15}, {s2 / 15, e2 / 15}, true);
    if (clash)
        *clash = why;
    return why.isEmpty();
}

// The cell is written only on success and problem only on failure, so a refused entry leaves the
// previous text in place.
bool bWeekCellEntry(const QString& typed, QString& cell, QString* problem)
{
    const int start = typed.size() >= 13 ? cellMinutes(typed.left(5), false) : -1;
    const std::optional<int> end =
        typed.size() >= 13 ? parseShiftEnd(typed.right(5), ClockForm::TwentyFour) : std::nullopt;
    TypedShift t;
    if (start < 0 || !end)
        t.problem = sNotATime(typed, true);
    else
        t = typedShift(start, *end, true);
    if (!t.shift) {
        if (problem)
            *problem = t.problem;
        return false;
    }
    cell = cellText(t.shift->start * 15, t.shift->end * 15);
    return true;
}

QString sShiftText(const Shift& s, bool twentyFour)
{
    return shiftTimeText(s.start * 15, twentyFour) + QStringLiteral(" - ") +
           shiftTimeText(s.end * 15, twentyFour);
}

QString sNotATime(const QString& typed, bool twentyFour)
{
    return QStringLiteral("\"%1\" is not a time: ").arg(typed.trimmed()) +
           (twentyFour ? QStringLiteral("type hours 00 to 23 and minutes 00 to 59; 24:00 ends the "
                                        "day.")
                       : QStringLiteral("type hours 01 to 12 and minutes 00 to 59 with AM or PM; "
                                        "12:00 AM ends the day."));
}

// The checks run from the raw minutes to the rounded ones, so each message names the actual cause.
// 22:00 to 06:00 is refused with the advice to enter 22:00 - 24:00 and 00:00 - 06:00.
TypedShift typedShift(int startMinutes, int endMinutes, bool twentyFour)
{
    TypedShift t;
    const auto time = [twentyFour](int m) { return shiftTimeText(m, twentyFour); };
    const QString typed = time(startMinutes) + QStringLiteral(" - ") + time(endMinutes);
    if (endMinutes < startMinutes) {
        t.problem = QStringLiteral("%1 runs across midnight. A shift ends by midnight: enter %2 "
                                   "on this day and %3 on the next.")
                        .arg(typed, time(startMinutes) + QStringLiteral(" - ") + time(1440),
                             time(0) + QStringLiteral(" - ") + time(endMinutes));
        return t;
    }
    if (endMinutes == startMinutes) {
        t.problem = QStringLiteral("%1 is no shift: its end must come after its start.").arg(typed);
        return t;
    }
    const int start = roundedQuarter(startMinutes);
    const int end = roundedQuarter(endMinutes);
    // Reached by a start from 23:53 on, which rounds to 96. It comes before the length check,
    // which such a shift would also fail with a less helpful message.
    if (start >= kQuarters) {
        t.problem = QStringLiteral("%1 starts at the very end of the day: times are rounded to the "
                                   "quarter hour, so a shift starts by %2.")
                        .arg(typed, time(1425));
        return t;
    }
    // Rounding decides, not the typed length: 09:08 to 09:22 is refused because both ends become
    // 09:15, while 09:07 to 09:08 becomes 09:00 - 09:15.
    if (end <= start) {
        t.problem = QStringLiteral("%1 is shorter than a quarter hour once rounded: times are "
                                   "rounded to the quarter hour.")
                        .arg(typed);
        return t;
    }
    t.shift = Shift{start, end};
    return t;
}

// Accepts the shifts in either order and names the earlier one first. Shifts that meet are refused
// as well, because a matrix row could not keep them apart: 08:00 - 12:00 and 12:00 - 16:00 bring
// the suggestion 08:00 - 16:00.
QString sShiftsClash(const Shift& a, const Shift& b, bool twentyFour)
{
    const Shift& early = a.start <= b.start ? a : b;
    const Shift& late = a.start <= b.start ? b : a;
    const QString both =
        sShiftText(early, twentyFour) + QStringLiteral(" and ") + sShiftText(late, twentyFour);
    if (early.end == late.start)
        return QStringLiteral("%1 meet at %2: enter them as one shift, %3, or leave a break "
                              "between them.")
            .arg(both, shiftTimeText(early.end * 15, twentyFour),
                 sShiftText({early.start, late.end}, twentyFour));
    if (early.end > late.start)
        return QStringLiteral("%1 overlap: a day holds two separate shifts, so change one of them "
                              "or empty it.")
            .arg(both);
    return {};
}

// Works in three passes: read each field, pair the fields into shifts, then compare the two
// shifts. The first problem ends the work with ok still false; shifts may by then hold the first
// shift, so ok must be tested before shifts is used.
TypedDay typedFields(const std::array<QString, 4>& texts, bool twentyFour)
{
    TypedDay day;
    const ClockForm form = twentyFour ? ClockForm::TwentyFour : ClockForm::TwelveHour;
    std::array<std::optional<int>, 4> minutes;
    for (int i = 0; i < 4; ++i) {
        const QString& text = texts[std::size_t(i)];
        bool digits = false;
        for (const QChar c : text)
            digits = digits || c.isDigit();
        if (!digits)
            continue;
        // Even indexes are From fields and odd ones To fields; only a To field goes through the
        // parser for shift ends.
        if (i % 2 == 0) {
            if (const auto t = parseTimeOfDay(text, form))
                minutes[std::size_t(i)] = t->hour() * 60 + t->minute();
        } else {
            minutes[std::size_t(i)] = parseShiftEnd(text, form);
        }
        if (!minutes[std::size_t(i)]) {
            day.problem = sNotATime(text, twentyFour);
            day.field = i;
            return day;
        }
    }
    static const char* const which[] = {"first", "second"};
    for (int k = 0; k < 2; ++k) {
        const auto& from = minutes[std::size_t(2 * k)];
        const auto& to = minutes[std::size_t(2 * k + 1)];
        if (!from && !to)
            continue;
        if (!from || !to) {
            // Points at the missing time, not the one that was typed.
            day.field = from ? 2 * k + 1 : 2 * k;
            day.problem = QStringLiteral("The %1 shift needs both its From and its To time; empty "
                                         "both to remove it.")
                              .arg(QLatin1String(which[k]));
            return day;
        }
        const TypedShift t = typedShift(*from, *to, twentyFour);
        if (!t.shift) {
            day.field = 2 * k + 1;
            day.problem = t.problem;
            return day;
        }
        day.shifts << *t.shift;
    }
    if (day.shifts.size() == 2) {
        const QString clash = sShiftsClash(day.shifts[0], day.shifts[1], twentyFour);
        if (!clash.isEmpty()) {
            // A clash is always reported at the second shift's From field, whichever shift is
            // earlier.
            day.field = 2;
            day.problem = clash;
            return day;
        }
        if (day.shifts[1].start < day.shifts[0].start)
            std::swap(day.shifts[0], day.shifts[1]);
    }
    day.ok = true;
    return day;
}

// Ranges that touch or overlap would merge here, so the shifts should already be separate, as
// typedFields leaves them when ok is true.
QuarterMatrix::Row shiftsRow(const QVector<Shift>& shifts)
{
    QuarterMatrix::Row row{};
    for (const Shift& s : shifts)
        setQuarters(row, s.start, s.end);
    return row;
}

// The stems are fixed English text because they name columns; they must not follow the display
// language.
std::array<std::array<QString, 7>, 2> SetWeekDays()
{
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::array<QString, 7>, 2> names;
    for (int d = 0; d < 7; ++d) {
        names[0][std::size_t(d)] = QLatin1String(days[d]) + QLatin1String("In");
        names[1][std::size_t(d)] = QLatin1String(days[d]) + QLatin1String("Out");
    }
    return names;
}

QStringList SetDays()
{
    QStringList days;
    for (int d = 0; d < 7; ++d)
        days << DateFormat::dayName(d);
    return days;
}

std::optional<DateTime> typedDate(const QString& text)
{
    return parseTypedDate(text);
}
