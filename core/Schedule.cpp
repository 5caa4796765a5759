#include "Schedule.h"

#include "Database.h"
#include "TimeCalc.h"

#include <QSqlQuery>
#include <QSqlRecord>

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

// Finds the source row for the date and hands it to fill(). Step numbers follow the lookup rule:
// the week's own row wins, then the template of the week's parity.
template <typename Fill>
bool resolve(Database& db, const QString& userId, const DateTime& date, Fill fill)
{
    QSqlQuery q;
    if (!db.query(q,
                  QStringLiteral("SELECT UserId, SchTempIdWeek1, SchTempIdWeek2 FROM UserInfo "
                                 "WHERE UserId = ?"),
                  {userId}) ||
        !q.next())
        return false;
    const QVariant week1 = q.value(1);
    const QVariant week2 = q.value(2);
    q.finish();

    const DateTime sunday = dSundayOfWeek(date);
    if (db.query(q, QStringLiteral("SELECT * FROM UserSchedule WHERE UserId = ? AND StartDate = ?"),
                 {userId, sunday.toDbString()}) &&
        q.next()) {
        fill(q);
        q.finish();
        return true;
    }
    q.finish();

    const QVariant chosen = bEvenWeek(date) ? week2 : week1;
    const int id = chosen.isNull() ? 0 : chosen.toInt();
    if (id == 0)
        return false;
    if (!db.query(q, QStringLiteral("SELECT * FROM ScheduleTemplate WHERE SchedTempId = ?"),
                  {id}) ||
        !q.next())
        return false;
    fill(q);
    q.finish();
    return true;
}

} // namespace

bool bGetDaySchedule(Database& db, const QString& userId, const DateTime& date, DaySchedule& out)
{
    out = DaySchedule();
    const int d = date.dayOfWeek() - 1;
    return resolve(db, userId, date, [&](QSqlQuery& q) {
        out.in1 = timeOrNoTime(q.value(shiftFieldName(d, true, 1)));
        out.out1 = timeOrNoTime(q.value(shiftFieldName(d, false, 1)));
        out.in2 = timeOrNoTime(q.value(shiftFieldName(d, true, 2)));
        out.out2 = timeOrNoTime(q.value(shiftFieldName(d, false, 2)));
    });
}

bool bGetWeekSchedule(Database& db, const QString& userId, const DateTime& anyDay,
                      WeekSchedule& out)
{
    out = WeekSchedule();
    return resolve(db, userId, anyDay, [&](QSqlQuery& q) {
        for (int d = 0; d < 7; ++d) {
            out.in1[d] = timeOrNoTime(q.value(shiftFieldName(d, true, 1)));
            out.out1[d] = timeOrNoTime(q.value(shiftFieldName(d, false, 1)));
            out.in2[d] = timeOrNoTime(q.value(shiftFieldName(d, true, 2)));
            out.out2[d] = timeOrNoTime(q.value(shiftFieldName(d, false, 2)));
        }
    });
}
