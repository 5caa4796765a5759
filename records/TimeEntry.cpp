/*
 * Turns the typed text of one clock entry into the rows to store. validate stops at the first bad
 * field and names it, entryFrom parses the same text again into an Entry, and rowsFor repeats that
 * entry for each employee and day. No state is kept between the calls, so validate and entryFrom
 * must be given the same Input. widened stands apart and stretches a date range over the new days.
 */
#include "TimeEntry.h"

#include "RecordsText.h"
#include "TimeCalc.h"
#include "TypedInput.h"

namespace TimeEntry {

namespace {
Check fail(const QString& message, Field f)
{
    return Check{false, message, f};
}
} // namespace

Check validate(const Input& in, int roundTo)
{
    using namespace RecordsText;
    if (in.type == 0) {
        const auto dIn = parseTypedDate(in.dateIn);
        if (!dIn)
            return fail(QStringLiteral("You have entered an invalid 'Date In'"), Field::DateIn);
        const auto tIn = parseTimeOfDay(in.timeIn);
        if (!tIn)
            return fail(QStringLiteral("You have entered an invalid 'Time In'"), Field::TimeIn);
        if (in.dateOut.trimmed().isEmpty())
            return {}; // still clocked in: Time Out is not looked at
        const auto dOut = parseTypedDate(in.dateOut);
        if (!dOut)
            return fail(QStringLiteral("You have entered an invalid 'Date Out'"), Field::DateOut);
        const auto tOut = parseTimeOfDay(in.timeOut);
        if (!tOut)
            return fail(QStringLiteral("You have entered an invalid 'Time Out'"), Field::TimeOut);
        const DateTime a = dIn->addSecs(tIn->seconds());
        const DateTime b = dOut->addSecs(tOut->seconds());
        // Whole moments are compared, so 22:00 on one day to 06:00 on the next passes. Equal
        // moments pass too and make an entry of no length.
        if (a > b)
            return fail(QStringLiteral("'Date In' must be before 'Date Out'."), Field::DateIn);
        // The limit is tested on the rounded minutes, from the same nWorkedMinutes call that
        // rowsFor stores, so both must be given the same roundTo.
        if (workHoursFault(nWorkedMinutes(a, b, roundTo)) != HoursFault::None)
            return fail(QStringLiteral("A work entry cannot be longer than 24 hours."),
                        Field::DateOut);
        return {};
    }
    if (!parseTypedDate(in.date))
        return fail(QStringLiteral("You have entered an invalid Date"), Field::Date);
    const auto hours = parseNumber(in.hoursMissed);
    if (!hours)
        return fail(QStringLiteral("You have entered an invalid Hours Missed"), Field::HoursMissed);
    if (!bPlausibleAbsenceHours(*hours))
        return fail(QStringLiteral("Hours Missed must be between 0 and 24."), Field::HoursMissed);
    return {};
}

Entry entryFrom(const Input& in)
{
    using namespace RecordsText;
    Entry e;
    e.type = in.type;
    if (in.type == 0) {
        // The value_or fallbacks keep the parsing from dereferencing an empty optional; after a
        // passed validate() they are not used.
        e.timeIn = parseTypedDate(in.dateIn)
                       .value_or(DateTime())
                       .addSecs(parseTimeOfDay(in.timeIn).value_or(DateTime()).seconds());
        if (!in.dateOut.trimmed().isEmpty())
            e.timeOut = parseTypedDate(in.dateOut)
                            .value_or(DateTime())
                            .addSecs(parseTimeOfDay(in.timeOut).value_or(DateTime()).seconds());
        e.paid = true;
    } else {
        e.timeIn = parseTypedDate(in.date).value_or(DateTime());
        // 7.5 hours missed become 450 minutes, the unit that totalTime has for work rows as well.
        e.absenceMinutes = parseNumber(in.hoursMissed).value_or(0) * 60.0;
        e.paid = in.paid;
    }
    return e;
}

QVector<Row> rowsFor(const Entry& e, const QStringList& userIds, int days, int roundTo)
{
    QVector<Row> out;
    // days counts the repeats after the first day, so 2 employees with days = 3 give 2 * 4 = 8
    // rows.
    out.reserve(userIds.size() * (days + 1));
    for (const QString& id : userIds) {
        for (int d = 0; d <= days; ++d) {
            Row r;
            r.userId = id;
            r.type = e.type;
            // Time in and time out move by the same number of days, so a shift over midnight keeps
            // its span in each repeat.
            r.timeIn = e.timeIn.addDays(d);
            if (e.type == 0) {
                r.paid = true;
                if (e.timeOut) {
                    r.timeOut = e.timeOut->addDays(d);
                    r.completed = true;
                    r.totalTime = nWorkedMinutes(r.timeIn, *r.timeOut, roundTo);
                } else {
                    r.completed = false;
                }
            } else {
                r.completed = true;
                r.totalTime = e.absenceMinutes;
                r.paid = e.paid;
            }
            out << r;
        }
    }
    return out;
}

Range widened(const Range& r, const DateTime& first, int days, bool work)
{
    Range out = r;
    // The time of day is dropped so that whole days are compared. The range can grow but not
    // shrink: From 10 May and To 12 May, with a first entry on 11 May and days = 3, keep From and
    // move To to 14 May.
    const DateTime day = first.datePart();
    const DateTime last = day.addDays(days);
    if (work) {
        if (day <= out.from)
            out.from = day;
        if (last >= out.to)
            out.to = last;
    } else {
        if (day < out.from)
            out.from = day;
        if (last > out.to)
            out.to = last;
    }
    return out;
}

} // namespace TimeEntry
