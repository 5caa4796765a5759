/*
 * Turns the texts typed for a clock record into checked rows ready to be stored, without needing a
 * window. Input goes through validate, then entryFrom, then rowsFor, which repeats the entry for
 * each employee and day; nothing is kept between the calls. workTimes stands before that chain and
 * gives the two clock times, so that a caller can ask which reading of a repeated hour is meant.
 * Type 0 takes the work path with real clock moments, and other types take the absence path with a
 * date and a number of hours.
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

// A chosen offset wins over the one the site's rules would give, so one wall-clock time can stand
// for two different moments.
Moment momentOf(const DateTime& t, const std::optional<qint32>& chosen)
{
    return chosen ? Moment{t, *chosen} : site::momentOf(t);
}

// The clocks were put forward over this time: nobody could have punched then.
bool skipped(const DateTime& t)
{
    return site::offsetsAt(t).isEmpty();
}

QString skippedText(const char* field, const DateTime& t)
{
    return QStringLiteral("The '%1' %2 on %3 did not happen: the clocks were put forward an hour "
                          "then. Enter the time the clock showed.")
        .arg(QLatin1String(field), DateFormat::hhmmAmPm(t), RecordsText::shortDate(t));
}
} // namespace

// Text that does not parse leaves its time unset and is not reported here; validate reads the same
// fields again and names the fault.
WorkTimes workTimes(const Input& in)
{
    using namespace RecordsText;
    WorkTimes w;
    const auto dIn = parseTypedDate(in.dateIn);
    const auto tIn = parseTimeOfDay(in.timeIn);
    // Date and time of day are joined as seconds from midnight: 08:30 adds 30600.
    if (dIn && tIn)
        w.in = dIn->addSecs(tIn->seconds());
    if (in.dateOut.trimmed().isEmpty())
        return w;
    const auto dOut = parseTypedDate(in.dateOut);
    const auto tOut = parseTimeOfDay(in.timeOut);
    if (dOut && tOut)
        w.out = dOut->addSecs(tOut->seconds());
    return w;
}

// The checks stop at the first fault, and its Field tells the caller which box to return to.
Check validate(const Input& in, int roundTo, const Offsets& chosen)
{
    using namespace RecordsText;
    if (in.type == 0) {
        const auto dIn = parseTypedDate(in.dateIn);
        if (!dIn)
            return fail(QStringLiteral("You have entered an invalid 'Date In'"), Field::DateIn);
        const auto tIn = parseTimeOfDay(in.timeIn);
        if (!tIn)
            return fail(QStringLiteral("You have entered an invalid 'Time In'"), Field::TimeIn);
        const DateTime a = dIn->addSecs(tIn->seconds());
        if (skipped(a))
            return fail(skippedText("Time In", a), Field::TimeIn);
        if (in.dateOut.trimmed().isEmpty())
            return {}; // still clocked in: Time Out is not looked at
        const auto dOut = parseTypedDate(in.dateOut);
        if (!dOut)
            return fail(QStringLiteral("You have entered an invalid 'Date Out'"), Field::DateOut);
        const auto tOut = parseTimeOfDay(in.timeOut);
        if (!tOut)
            return fail(QStringLiteral("You have entered an invalid 'Time Out'"), Field::TimeOut);
        const DateTime b = dOut->addSecs(tOut->seconds());
        if (skipped(b))
            return fail(skippedText("Time Out", b), Field::TimeOut);
        // In real time: 1:30 in summer time comes before 1:10 once the clocks went back.
        const Moment ma = momentOf(a, chosen.in), mb = momentOf(b, chosen.out);
        // With offsets of 60 and 0 minutes, 1:30 before the change is 00:30 UTC and 1:10 after it
        // is 01:10 UTC, so the pair passes, 40 minutes apart. Equal moments pass this test too.
        if (ma.utcSeconds() > mb.utcSeconds())
            return fail(QStringLiteral("'Date In' must be before 'Date Out'."), Field::DateIn);
        // The limit is applied to the minutes counted with roundTo, the same count that rowsFor
        // puts into the row.
        if (workHoursFault(nWorkedMinutes(ma, mb, roundTo)) != HoursFault::None)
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

Entry entryFrom(const Input& in, const Offsets& chosen)
{
    using namespace RecordsText;
    Entry e;
    e.type = in.type;
    if (in.type == 0) {
        // The value_or fallbacks keep an unset optional from being read; input that passed
        // validate does not need them.
        e.timeIn = parseTypedDate(in.dateIn)
                       .value_or(DateTime())
                       .addSecs(parseTimeOfDay(in.timeIn).value_or(DateTime()).seconds());
        if (!in.dateOut.trimmed().isEmpty())
            e.timeOut = parseTypedDate(in.dateOut)
                            .value_or(DateTime())
                            .addSecs(parseTimeOfDay(in.timeOut).value_or(DateTime()).seconds());
        e.offsets = chosen;
        // The Paid box belongs to absences, so in.paid is not read for work.
        e.paid = true;
    } else {
        e.timeIn = parseTypedDate(in.date).value_or(DateTime());
        // 7.5 hours missed become 450 minutes.
        e.absenceMinutes = parseNumber(in.hoursMissed).value_or(0) * 60.0;
        e.paid = in.paid;
    }
    return e;
}

QVector<Row> rowsFor(const Entry& e, const QStringList& userIds, int days, int roundTo)
{
    QVector<Row> out;
    // Day 0 counts as well: two employees with days = 2 give six rows.
    out.reserve(userIds.size() * (days + 1));
    for (const QString& id : userIds) {
        for (int d = 0; d <= days; ++d) {
            Row r;
            r.userId = id;
            r.type = e.type;
            r.timeIn = e.timeIn.addDays(d);
            // The reading chosen in a repeated hour holds for the day it was chosen for.
            const Moment in = momentOf(r.timeIn, d == 0 ? e.offsets.in : std::nullopt);
            r.timeInOffset = in.offsetMinutes;
            if (e.type == 0) {
                r.paid = true;
                if (e.timeOut) {
                    // Both ends move by the same number of days, so a shift that crosses midnight
                    // still does.
                    r.timeOut = e.timeOut->addDays(d);
                    const Moment out = momentOf(*r.timeOut, d == 0 ? e.offsets.out : std::nullopt);
                    r.timeOutOffset = out.offsetMinutes;
                    r.completed = true;
                    // Each day is counted from its own offsets: a repeated 22:00 to 06:00 shift
                    // gives 7 hours before rounding on the night the clocks go forward an hour,
                    // and 8 on an ordinary night.
                    r.totalTime = nWorkedMinutes(in, out, roundTo);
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

// The range only grows. With 1 to 15 March shown, an entry on 14 March repeated for 3 more days
// moves the end to 17 March and leaves the start alone.
Range widened(const Range& r, const DateTime& first, int days, bool work)
{
    Range out = r;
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
