#include "Schedule.h"

#include "Database.h"
#include "TimeCalc.h"

QString shiftFieldName(int dayIndex, bool in, int shift)
{
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return QString::fromLatin1(days[dayIndex]) + (in ? QLatin1String("In") : QLatin1String("Out")) +
           QString::number(shift);
}

namespace {

DateTime timeOrNoTime(const QVariant& v)
{
    const auto t = DateTime::fromVariant(v);
    return t ? t->timePart() : DateTime::noTime();
}

// The 28 shift fields of a week row, named, so that a kept statement never meets a changed
// column list.
QString shiftColumns(const QString& table)
{
    QStringList names;
    for (int d = 0; d < 7; ++d)
        for (int shift = 1; shift <= 2; ++shift)
            names << table + QLatin1Char('.') + shiftFieldName(d, true, shift)
                  << table + QLatin1Char('.') + shiftFieldName(d, false, shift);
    return names.join(QStringLiteral(", "));
}

WeekSchedule readWeek(const Database::Rows& rows)
{
    WeekSchedule w;
    for (int d = 0; d < 7; ++d) {
        w.in1[d] = timeOrNoTime(rows.value(shiftFieldName(d, true, 1)));
        w.out1[d] = timeOrNoTime(rows.value(shiftFieldName(d, false, 1)));
        w.in2[d] = timeOrNoTime(rows.value(shiftFieldName(d, true, 2)));
        w.out2[d] = timeOrNoTime(rows.value(shiftFieldName(d, false, 2)));
    }
    return w;
}

int templateId(const QVariant& v)
{
    return v.isNull() ? 0 : v.toInt();
}

} // namespace

// The employee's template choice and own weeks (up to two Sundays; the same one twice for a
// single week). A day's own week wins, then the template of the week's parity.
QString daySchedulesWeeksSql()
{
    static const QString sql =
        QStringLiteral("SELECT UserInfo.SchTempIdWeek1, UserInfo.SchTempIdWeek2, "
                       "UserSchedule.StartDate, %1 FROM UserInfo LEFT JOIN UserSchedule ON "
                       "UserSchedule.UserId = UserInfo.UserId AND UserSchedule.StartDate IN (?, ?) "
                       "WHERE UserInfo.UserId = ?")
            .arg(shiftColumns(QStringLiteral("UserSchedule")));
    return sql;
}

QString daySchedulesTemplatesSql()
{
    static const QString sql =
        QStringLiteral("SELECT ScheduleTemplate.SchedTempId, %1 FROM ScheduleTemplate "
                       "WHERE SchedTempId IN (?, ?)")
            .arg(shiftColumns(QStringLiteral("ScheduleTemplate")));
    return sql;
}

namespace {

// The lookup of bGetDaySchedules; with parityDay set, that day's week parity chooses the template
// for every day (a week read whole), else each day's own.
bool daySchedules(Database& db, const QString& userId, const DateTime& first, int days,
                  const std::optional<DateTime>& parityDay,
                  QVector<std::optional<DaySchedule>>& out)
{
    Q_ASSERT(days >= 1 && days <= 7);
    out = QVector<std::optional<DaySchedule>>(days);
    QVector<DateTime> sundays;
    for (int i = 0; i < days; ++i) {
        const DateTime sunday = dSundayOfWeek(first.addDays(i));
        if (!sundays.contains(sunday))
            sundays << sunday;
    }

    QVariant week1, week2;
    QHash<qint64, WeekSchedule> own; // by the Sunday's day number
    {
        Database::Rows rows;
        if (!db.query(rows, daySchedulesWeeksSql(),
                      {sundays.first().toDbString(), sundays.last().toDbString(), userId}))
            return false;
        if (!rows.next())
            return true; // no such employee
        week1 = rows.value(0);
        week2 = rows.value(1);
        do {
            const auto start = DateTime::fromVariant(rows.value(2));
            if (start && !own.contains(start->dayNumber()))
                own.insert(start->dayNumber(), readWeek(rows));
        } while (rows.next());
    }

    // The template each day falls back on, and the ones to read.
    QVector<int> chosen(days, 0);
    QVector<int> wanted;
    for (int i = 0; i < days; ++i) {
        const DateTime date = first.addDays(i);
        if (own.contains(dSundayOfWeek(date).dayNumber()))
            continue;
        chosen[i] = templateId(bEvenWeek(parityDay.value_or(date)) ? week2 : week1);
        if (chosen[i] != 0 && !wanted.contains(chosen[i]))
            wanted << chosen[i];
    }
    QHash<int, WeekSchedule> templates;
    if (!wanted.isEmpty()) {
        Database::Rows rows;
        if (!db.query(rows, daySchedulesTemplatesSql(), {wanted.first(), wanted.last()}))
            return false;
        while (rows.next())
            templates.insert(rows.value(0).toInt(), readWeek(rows));
    }

    for (int i = 0; i < days; ++i) {
        const DateTime date = first.addDays(i);
        const WeekSchedule* week = nullptr;
        const auto ownWeek = own.constFind(dSundayOfWeek(date).dayNumber());
        if (ownWeek != own.constEnd())
            week = &*ownWeek;
        else if (const auto t = templates.constFind(chosen[i]); t != templates.constEnd())
            week = &*t;
        if (week)
            out[i] = week->day(date.dayOfWeek() - 1);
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
