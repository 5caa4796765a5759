/*
 * Turns stored shift fields into seconds and minutes of the day, and finds which schedule applies
 * to an employee's days. The public lookups end in daySchedules, which reads the employee's row
 * with any own weeks, reads templates only if a week lacks its own row, and lets resolveWeek pick
 * day by day. The SELECT lists come from shiftColumns and shiftRecordAt reads the values back by
 * position, so that order must stay the same as ShiftRecord's index.
 */
#include "Schedule.h"

#include "Database.h"
#include "TimeCalc.h"

#include <algorithm>

QString shiftFieldName(int dayIndex, bool in, int shift)
{
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return QString::fromLatin1(days[dayIndex]) + (in ? QLatin1String("In") : QLatin1String("Out")) +
           QString::number(shift);
}

QString shiftColumns(const QString& prefix)
{
    QStringList cols;
    for (int d = 0; d < 7; ++d)
        for (int k = 1; k <= 2; ++k)
            cols << prefix + shiftFieldName(d, true, k) << prefix + shiftFieldName(d, false, k);
    return cols.join(QStringLiteral(", "));
}

std::optional<int> shiftSecs(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    // Views read thousands of them, so the stored text form "YYYY-MM-DD HH:MM:SS" is read
    // directly; anything else goes the general way.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        // A character that is no digit counts as -100, which pulls the two-digit sum below zero in
        // either place (beside an ASCII digit, at most 90 - 100 = -10), so the range test below
        // refuses it.
        auto digit = [&](int i) { return s.at(i).isDigit() ? s.at(i).unicode() - '0' : -100; };
        if (s.size() == 19 && s.at(10) == QLatin1Char(' ') && s.at(13) == QLatin1Char(':') &&
            s.at(16) == QLatin1Char(':')) {
            // "2024-03-04 08:30:15" gives 8, 30 and 15, and so 28800 + 1800 + 15 = 30615; the
            // digits of the date are not looked at.
            const int h = digit(11) * 10 + digit(12);
            const int m = digit(14) * 10 + digit(15);
            const int sec = digit(17) * 10 + digit(18);
            if (h >= 0 && h < 24 && m >= 0 && m < 60 && sec >= 0 && sec < 60)
                return h * 3600 + m * 60 + sec;
        }
    }
    const auto t = DateTime::fromVariant(v);
    if (!t)
        return std::nullopt;
    return int(t->secondsOfDay());
}

DaySchedule ShiftRecord::day(int d) const
{
    auto time = [](const std::optional<int>& s) {
        return s ? DateTime::fromSeconds(*s) : DateTime::noTime();
    };
    return {time(in(d, 1)), time(out(d, 1)), time(in(d, 2)), time(out(d, 2))};
}

std::optional<ShiftMinutes> shiftMinutes(std::optional<int> inSecs, std::optional<int> outSecs)
{
    if (!inSecs || !outSecs)
        return std::nullopt;
    const int start = qBound(0, *inSecs, 86399) / 60;
    int end = qBound(0, *outSecs, 86399) / 60;
    // In at 22:00 and out at 00:00 gives 1320 and 0, which becomes 1440, a two-hour shift. In and
    // out both at 00:00 gives 0 to 1440, the whole day.
    if (end == 0)
        end = 1440;
    // In at 22:00 and out at 06:00 gives 1320 and 360, so no shift; equal minutes other than
    // midnight give none either.
    if (end <= start)
        return std::nullopt;
    return ShiftMinutes{start, end};
}

std::optional<ShiftMinutes> shiftMinutes(const DateTime& in, const DateTime& out)
{
    auto secs = [](const DateTime& t) {
        return t.isNoTime() ? std::nullopt : std::optional<int>(int(t.secondsOfDay()));
    };
    return shiftMinutes(secs(in), secs(out));
}

WeekParity::WeekParity(const DateTime& sunday)
{
    for (int d = 0; d < 7; ++d) {
        even[std::size_t(d)] = bEvenWeek(sunday.addDays(d));
        // Comparing with Sunday is enough: two days that differ from each other cannot both equal
        // it.
        mixed = mixed || even[std::size_t(d)] != even[0];
    }
}

WeekParity WeekParity::of(bool evenWeek)
{
    WeekParity p;
    p.even.fill(evenWeek);
    return p;
}

ResolvedWeek resolveWeek(int week1Template, int week2Template, const ShiftRecord* ownWeek,
                         const WeekParity& parity, const QHash<int, ShiftRecord>& templates)
{
    ResolvedWeek out;
    if (ownWeek) {
        out.shifts = *ownWeek;
        // All seven days count as found, so an empty day in an own week stays empty instead of
        // falling back to a template.
        out.found.fill(true);
        return out;
    }
    for (int d = 0; d < 7; ++d) {
        const int id = parity.even[std::size_t(d)] ? week2Template : week1Template;
        // ID 0 goes straight to constEnd, and an ID whose row was not read ends there too; both
        // leave the day not found.
        const auto t = id == 0 ? templates.constEnd() : templates.constFind(id);
        if (t == templates.constEnd())
            continue;
        out.found[std::size_t(d)] = true;
        for (int k = 1; k <= 2; ++k) {
            out.shifts.in(d, k) = t->in(d, k);
            out.shifts.out(d, k) = t->out(d, k);
        }
    }
    return out;
}

// The employee's template choice and own weeks (up to two Sundays; the same one twice for a
// single week).
QString daySchedulesWeeksSql()
{
    // The LEFT JOIN still returns a row when the employee has no own week, with StartDate Null, so
    // the two template IDs are known in that case as well.
    static const QString sql =
        QStringLiteral("SELECT UserInfo.SchTempIdWeek1, UserInfo.SchTempIdWeek2, "
                       "UserSchedule.StartDate, %1 FROM UserInfo LEFT JOIN UserSchedule ON "
                       "UserSchedule.UserId = UserInfo.UserId AND UserSchedule.StartDate IN (?, ?) "
                       "WHERE UserInfo.UserId = ?")
            .arg(shiftColumns(QStringLiteral("UserSchedule.")));
    return sql;
}

QString daySchedulesTemplatesSql()
{
    static const QString sql =
        QStringLiteral("SELECT ScheduleTemplate.SchedTempId, %1 FROM ScheduleTemplate "
                       "WHERE SchedTempId IN (?, ?)")
            .arg(shiftColumns(QStringLiteral("ScheduleTemplate.")));
    return sql;
}

namespace {

int templateId(const QVariant& v)
{
    return v.isNull() ? 0 : v.toInt();
}

// The lookup of bGetDaySchedules; with parityDay set, that day's week parity chooses the template
// for every day (a week read whole), else each day's own.
bool daySchedules(Database& db, const QString& userId, const DateTime& first, int days,
                  const std::optional<DateTime>& parityDay,
                  QVector<std::optional<DaySchedule>>& out)
{
    Q_ASSERT(days >= 1 && days <= 7);
    // Sized before the first read, so a caller can index it after a failure or for an unknown
    // employee.
    out = QVector<std::optional<DaySchedule>>(days);
    QVector<DateTime> sundays;
    for (int i = 0; i < days; ++i) {
        const DateTime sunday = dSundayOfWeek(first.addDays(i));
        // Up to seven days in a row touch one Sunday or two, which is what the two places in the
        // statement allow.
        if (!sundays.contains(sunday))
            sundays << sunday;
    }

    int week1 = 0, week2 = 0;
    QHash<qint64, ShiftRecord> own; // by the Sunday's day number; the first row read counts
    {
        Database::Rows rows;
        if (!db.query(rows, daySchedulesWeeksSql(),
                      {sundays.first().toDbString(), sundays.last().toDbString(), userId}))
            return false;
        if (!rows.next())
            return true; // no such employee
        week1 = templateId(rows.value(0));
        week2 = templateId(rows.value(1));
        // next() above already stands on the first row, so the loop reads before it moves on.
        do {
            const auto start = DateTime::fromVariant(rows.value(2));
            if (start && !own.contains(start->dayNumber()))
                own.insert(start->dayNumber(), shiftRecordAt(rows, 3));
        } while (rows.next());
    }

    // The employee's templates, unless every week has its own row.
    QHash<int, ShiftRecord> templates;
    const bool needTemplates = std::any_of(sundays.cbegin(), sundays.cend(), [&](const auto& s) {
        return !own.contains(s.dayNumber());
    });
    if (needTemplates && (week1 != 0 || week2 != 0)) {
        Database::Rows rows;
        if (!db.query(rows, daySchedulesTemplatesSql(), {week1, week2}))
            return false;
        while (rows.next())
            templates.insert(rows.value(0).toInt(), shiftRecordAt(rows, 1));
    }

    for (const DateTime& sunday : sundays) {
        const auto ownWeek = own.constFind(sunday.dayNumber());
        const ResolvedWeek week = resolveWeek(
            week1, week2, ownWeek == own.constEnd() ? nullptr : &*ownWeek,
            parityDay ? WeekParity::of(bEvenWeek(*parityDay)) : WeekParity(sunday), templates);
        for (int i = 0; i < days; ++i) {
            const DateTime date = first.addDays(i);
            // dayOfWeek counts from 1 for Sunday, the arrays from 0.
            const int d = date.dayOfWeek() - 1;
            if (dSundayOfWeek(date) == sunday && week.found[std::size_t(d)])
                out[i] = week.shifts.day(d);
        }
    }
    return true;
}

} // namespace

bool bGetDaySchedules(Database& db, const QString& userId, const DateTime& first, int days,
                      QVector<std::optional<DaySchedule>>& out)
{
    return daySchedules(db, userId, first, days, std::nullopt, out);
}

bool bGetDaySchedule(Database& db, const QString& userId, const DateTime& date, DaySchedule& out)
{
    QVector<std::optional<DaySchedule>> days;
    out = DaySchedule();
    // False covers both a failed read and a day without a schedule; out holds NoTime in either
    // case.
    if (!bGetDaySchedules(db, userId, date, 1, days) || !days.first())
        return false;
    out = *days.first();
    return true;
}

bool bGetWeekSchedule(Database& db, const QString& userId, const DateTime& anyDay,
                      WeekSchedule& out)
{
    out = WeekSchedule();
    QVector<std::optional<DaySchedule>> days;
    // Starting on the Sunday makes days[d] weekday d, and passing anyDay fixes the parity for the
    // whole week.
    if (!daySchedules(db, userId, dSundayOfWeek(anyDay), 7, anyDay, days))
        return false;
    bool found = false;
    for (int d = 0; d < 7; ++d) {
        if (!days[d])
            continue;
        found = true;
        out.in1[d] = days[d]->in1;
        out.out1[d] = days[d]->out1;
        out.in2[d] = days[d]->in2;
        out.out2[d] = days[d]->out2;
    }
    return found;
}
