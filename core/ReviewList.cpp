/*
 * Collects what a person should look at in the recorded hours: marked records, forgotten
 * clock-outs, late arrivals, station trouble and scheduled days without a record. waiting() builds
 * one context of moment, open span and hour limit, runs the checks listed in kinds() with it, and
 * drops the items whose key was marked as seen. markSeen() stores such a key in the audit log, so
 * the key ties the two together: it has to stay the same while the matter is the same. A failed
 * query fails the whole list, so a partial one is not taken for complete.
 */
#include "ReviewList.h"

#include "Audit.h"
#include "ConfigRow.h"
#include "Database.h"
#include "Schedule.h"
#include "StationClock.h"
#include "TimeCalc.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QVariantMap>

namespace review {

namespace {

constexpr int kDaysWithoutClosedPeriod = 31;
// markSeen writes these two words and waiting searches for them. If either is changed, rows marked
// earlier are listed again.
const QString kSeenTable = QStringLiteral("Review");
const QString kSeenAction = QStringLiteral("seen");

// A value that is no moment gives an invalid date, which callers test with isValid().
QDate dayOf(const QVariant& v)
{
    const std::optional<DateTime> t = DateTime::fromVariant(v);
    return t ? t->date() : QDate();
}

QString momentText(const QVariant& v)
{
    const std::optional<DateTime> t = DateTime::fromVariant(v);
    return t ? DateFormat::shortDate(*t) + QLatin1Char(' ') + DateFormat::hhmm24(*t)
             : QStringLiteral("an unknown time");
}

// The first moment of a day and of the day after another, as TimeIn is compared.
QVariant startOf(const QDate& d)
{
    return DateTime::fromQDate(d).toDbValue();
}
// Used as an exclusive bound with "<": for 5 March it gives the start of 6 March, so a clock-in at
// 23:59:59 on the 5th still counts.
QVariant endOf(const QDate& d)
{
    return DateTime::fromQDate(d.addDays(1)).toDbValue();
}

// There is no lower date bound, so a marked record from before the open span is listed too. The
// left join keeps records whose employee has no UserInfo row; their name is then empty. The reason
// 'no clock-out' is left out here because openTooLong reports those records.
bool markedRecords(Database& db, const Context& c, QVector<Item>* out)
{
    // An open record waits as one left open too long, once it is; until then the employee is
    // simply at work.
    QSqlQuery q;
    if (!db.query(q,
                  QStringLiteral("SELECT h.HoursWorkedId, h.UserId, u.Name, h.TimeIn, "
                                 "p.ReviewReason FROM HoursWorked h JOIN PayHours p ON "
                                 "p.HoursWorkedId = h.HoursWorkedId LEFT JOIN UserInfo u ON "
                                 "u.UserId = h.UserId WHERE (h.NeedsReview = TRUE OR "
                                 "h.TotalTime IS NULL OR h.TotalTime < 0 OR h.TotalTime > 1440) "
                                 "AND p.ReviewReason IS NOT NULL AND p.ReviewReason <> 'no "
                                 "clock-out' AND h.TimeIn < ? ORDER BY "
                                 "u.Name, h.UserId, h.TimeIn, h.HoursWorkedId"),
                  {endOf(c.span.to)}))
        return false;
    while (q.next())
        out->append({QStringLiteral("marked:") + q.value(0).toString(),
                     QStringLiteral("Marked for review"), q.value(1).toString(),
                     q.value(2).toString(), dayOf(q.value(3)),
                     QStringLiteral("The record of %1 is marked for review: %2.")
                         .arg(momentText(q.value(3)), q.value(4).toString())});
    return true;
}

// The plus sign before TimeIn leaves its value unchanged, but SQLite does not use an index on a
// column written that way, which leaves the choice to the other conditions.
bool openTooLong(Database& db, const Context& c, QVector<Item>* out)
{
    // The open records through their own index: SQLite would otherwise walk every record of
    // the history by its TimeIn.
    const QString timeIn =
        db.engine() == Engine::SQLite ? QStringLiteral("+h.TimeIn") : QStringLiteral("h.TimeIn");
    QSqlQuery q;
    // The bound is the present moment less the limit. With a limit of 12 hours at 20:00 it is
    // 08:00, and a record begun at exactly 08:00 is already listed. The span plays no part, so an
    // old open record is found as well.
    if (!db.query(q,
                  QStringLiteral("SELECT h.HoursWorkedId, h.UserId, u.Name, h.TimeIn FROM "
                                 "HoursWorked h LEFT JOIN UserInfo u ON u.UserId = h.UserId WHERE "
                                 "h.Type = 0 AND h.Completed = FALSE AND %1 <= ? ORDER BY "
                                 "u.Name, h.UserId, h.TimeIn")
                      .arg(timeIn),
                  {c.now.addSecs(-qint64(c.openHours) * 3600).toDbValue()}))
        return false;
    while (q.next())
        out->append({QStringLiteral("open:") + q.value(0).toString(),
                     QStringLiteral("Still clocked in"), q.value(1).toString(),
                     q.value(2).toString(), dayOf(q.value(3)),
                     QStringLiteral("Clocked in since %1, more than %2 hours: a forgotten "
                                    "clock-out?")
                         .arg(momentText(q.value(3)))
                         .arg(c.openHours)});
    return true;
}

// Bounded by the open span at both ends, so a late arrival leaves the list once its period is
// closed, whether or not it was marked as seen.
bool tardyClockIns(Database& db, const Context& c, QVector<Item>* out)
{
    QSqlQuery q;
    if (!db.query(q,
                  QStringLiteral("SELECT h.HoursWorkedId, h.UserId, u.Name, h.TimeIn FROM "
                                 "HoursWorked h LEFT JOIN UserInfo u ON u.UserId = h.UserId WHERE "
                                 "h.Type = 0 AND h.Tardy = TRUE AND h.TimeIn >= ? AND h.TimeIn < "
                                 "? ORDER BY u.Name, h.UserId, h.TimeIn"),
                  {startOf(c.span.from), endOf(c.span.to)}))
        return false;
    while (q.next())
        out->append({QStringLiteral("tardy:") + q.value(0).toString(), QStringLiteral("Tardy"),
                     q.value(1).toString(), q.value(2).toString(), dayOf(q.value(3)),
                     QStringLiteral("Clocked in late at %1.").arg(momentText(q.value(3)))});
    return true;
}

bool stationQueues(Database& db, const Context&, QVector<Item>* out)
{
    // Every station that last said it holds punches, however long ago: a station that stopped
    // reporting with punches in its queue is the one whose hours are missing.
    QSqlQuery q;
    if (!db.query(q, QStringLiteral("SELECT Station, Queued, OldestQueued, LastSeen FROM "
                                    "StationStatus WHERE Queued > 0 ORDER BY Station")))
        return false;
    // The key holds the moment of the oldest queued punch. A mark therefore lasts while that punch
    // is stuck, and the row comes back when another one becomes the oldest.
    while (q.next())
        out->append(
            {QStringLiteral("station:%1:%2")
                 .arg(q.value(0).toString(),
                      DateTime::fromVariant(q.value(2)).value_or(DateTime()).toDbString()),
             QStringLiteral("Station queue"), QString(), q.value(0).toString(), QDate(),
             QStringLiteral("The station holds %1 punches not yet sent to the server, "
                            "the oldest from %2; last seen %3.")
                 .arg(q.value(1).toString(), momentText(q.value(2)), momentText(q.value(3)))});
    return true;
}

bool stationClocks(Database& db, const Context&, QVector<Item>* out)
{
    // The key keeps the offset in whole minutes: a mark seen stays while the clock stays as it
    // was, and a clock that drifts further comes back.
    QString error;
    // An empty list is also the normal answer when no clock is off, so a failure can be told only
    // by the error text.
    const QVector<SkewedStation> skewed = skewedStations(db, &error);
    if (!error.isEmpty())
        return false;
    // The division drops the seconds: offsets of 130 and 170 seconds both give 2 and share a key,
    // while 185 gives 3 and makes a new row.
    for (const SkewedStation& s : skewed)
        out->append({QStringLiteral("clock:%1:%2").arg(s.station).arg(s.offsetSeconds / 60),
                     QStringLiteral("Station clock"), QString(), s.station, QDate(),
                     skewText(s) + QLatin1Char('.')});
    return true;
}

// Scheduled days up to yesterday without any clock record or absence of the employee that
// begins on that day. Every schedule is read once, not per employee and day.
bool scheduledWithoutRecord(Database& db, const Context& c, QVector<Item>* out)
{
    // Nothing is missing from the days before the workplace's first record.
    QSqlQuery q;
    // MIN over an empty table still returns one row, holding Null. A missing row is thus a
    // failure, while Null gives an invalid date below and an empty result.
    if (!db.query(q, QStringLiteral("SELECT MIN(TimeIn) FROM HoursWorked")) || !q.next())
        return false;
    const QDate firstRecorded = dayOf(q.value(0));
    if (!firstRecorded.isValid())
        return true;
    const QDate first = std::max(c.span.from, firstRecorded);
    // Today is left out because its shift may still begin.
    const QDate last = std::min(c.span.to, c.now.date().addDays(-1));
    // Happens, for instance, when the period is closed through yesterday: the span then starts
    // today, after the last day to check.
    if (last < first)
        return true;
    // Schedules are kept by week, so the range is widened to whole weeks from their Sundays. The
    // extra days at both ends are skipped in the day loop.
    const DateTime firstSunday = dSundayOfWeek(DateTime::fromQDate(first));
    const DateTime lastSunday = dSundayOfWeek(DateTime::fromQDate(last));

    QHash<int, ShiftRecord> templates;
    if (!db.query(
            q, QStringLiteral("SELECT SchedTempId, %1 FROM ScheduleTemplate").arg(shiftColumns())))
        return false;
    while (q.next())
        templates.insert(q.value(0).toInt(), shiftRecordAt(q, 1));

    QHash<QString, QHash<qint64, ShiftRecord>> ownWeeks; // employee, Sunday's day number
    if (!db.query(q,
                  QStringLiteral("SELECT UserId, StartDate, %1 FROM UserSchedule WHERE StartDate "
                                 ">= ? AND StartDate <= ?")
                      .arg(shiftColumns()),
                  {firstSunday.toDbValue(), lastSunday.toDbValue()}))
        return false;
    while (q.next()) {
        const QDate sunday = dayOf(q.value(1));
        auto& weeks = ownWeeks[q.value(0).toString()];
        // If an employee has two rows for one week, the first one read is kept.
        if (sunday.isValid() && !weeks.contains(sunday.toJulianDay()))
            weeks.insert(sunday.toJulianDay(), shiftRecordAt(q, 2));
    }

    // Filled without regard to the record's type, so an absence counts as well as a clock-in. A
    // night shift counts for the day on which it begins.
    QSet<QString> recorded; // "employee day"
    if (!db.query(q,
                  QStringLiteral("SELECT UserId, TimeIn FROM HoursWorked WHERE TimeIn >= ? AND "
                                 "TimeIn < ?"),
                  {startOf(first), endOf(last)}))
        return false;
    while (q.next())
        recorded.insert(q.value(0).toString() + QLatin1Char(' ') +
                        dayOf(q.value(1)).toString(Qt::ISODate));

    if (!db.query(q, QStringLiteral("SELECT UserId, Name, SchTempIdWeek1, SchTempIdWeek2 FROM "
                                    "UserInfo ORDER BY Name, UserId")))
        return false;
    // Worked out once per week and not again for each employee. The loop below steps through the
    // same Sundays, and its index w must stay in step with this list.
    QVector<WeekParity> parities;
    for (DateTime s = firstSunday; s <= lastSunday; s = s.addDays(7))
        parities.append(WeekParity(s));
    while (q.next()) {
        const QString userId = q.value(0).toString();
        const auto templateOf = [&](int column) {
            return q.value(column).isNull() ? 0 : q.value(column).toInt();
        };
        // value() gives an empty set of weeks for an employee without an own schedule and, unlike
        // the [] operator, adds no entry to the hash.
        const auto& weeks = ownWeeks.value(userId);
        int w = 0;
        for (DateTime sunday = firstSunday; sunday <= lastSunday; sunday = sunday.addDays(7), ++w) {
            // The employee's own week is handed over when there is one, otherwise a null pointer,
            // together with both template numbers. The pointer stays valid because weeks is not
            // changed in the loop.
            const auto own = weeks.constFind(sunday.date().toJulianDay());
            const ResolvedWeek week =
                resolveWeek(templateOf(2), templateOf(3), own == weeks.constEnd() ? nullptr : &*own,
                            parities[w], templates);
            for (int d = 0; d < 7; ++d) {
                const QDate day = sunday.addDays(d).date();
                if (day < first || day > last || !week.found[std::size_t(d)])
                    continue;
                // Either of the day's two shifts is enough, provided a length can be worked out
                // from its in and out times.
                const bool scheduled =
                    shiftMinutes(week.shifts.in(d, 1), week.shifts.out(d, 1)).has_value() ||
                    shiftMinutes(week.shifts.in(d, 2), week.shifts.out(d, 2)).has_value();
                // Must have the same form as the entries of recorded, employee, space and ISO
                // date, or each scheduled day would look missing.
                const QString iso = day.toString(Qt::ISODate);
                if (!scheduled || recorded.contains(userId + QLatin1Char(' ') + iso))
                    continue;
                // The key names employee and day, so marking one missing day as seen leaves the
                // employee's other days listed.
                out->append({QStringLiteral("absent:%1:%2").arg(userId, iso),
                             QStringLiteral("Scheduled, nothing recorded"), userId,
                             q.value(1).toString(), day,
                             QStringLiteral("Scheduled, but neither clocked in nor marked "
                                            "absent.")});
            }
        }
    }
    return true;
}

} // namespace

// The order here is the order of the groups in the list, as waiting() appends the results one
// after the other.
const QVector<Kind>& kinds()
{
    static const QVector<Kind> list{
        {"marked", markedRecords},  {"open", openTooLong},    {"tardy", tardyClockIns},
        {"station", stationQueues}, {"clock", stationClocks}, {"absent", scheduledWithoutRecord},
    };
    return list;
}

Span openSpan(Database& db, const DateTime& now)
{
    const QDate today = now.date();
    const std::optional<QDate> closed = periods::closedThrough(db);
    // The span begins the day after the last closed one: closed through 15 March, it starts on 16
    // March. With none closed it covers 31 days counting today, so on 31 March it starts on 1
    // March.
    Span s{closed ? closed->addDays(1) : today.addDays(-kDaysWithoutClosedPeriod + 1), today};
    return s;
}

// On failure out is left empty and false is returned; an empty out with true means that nothing is
// waiting.
bool waiting(Database& db, const DateTime& now, QVector<Item>* out, QString* error)
{
    out->clear();
    const auto fail = [&] {
        if (error)
            *error = db.lastErrorText();
        out->clear();
        return false;
    };
    const std::optional<ConfigRow> config = readConfig(db);
    if (!config)
        return fail();
    // Shared by all checks, so they judge by the same moment even if the clock passes midnight
    // meanwhile.
    const Context c{now, openSpan(db, now), config->openRecordLimitHours()};

    // Read without a date limit: a mark holds for as long as an item comes up with the same key.
    QSet<QString> seen;
    QSqlQuery q;
    if (!db.query(
            q, QStringLiteral("SELECT RecordKey FROM AuditLog WHERE TableName = ? AND Action = ?"),
            {kSeenTable, kSeenAction}))
        return fail();
    while (q.next())
        seen.insert(q.value(0).toString());

    QVector<Item> all;
    for (const Kind& k : kinds())
        if (!k.rows(db, c, &all))
            return fail();
    for (Item& i : all)
        if (!seen.contains(i.key))
            out->append(std::move(i));
    return true;
}

// Answers -1 when the list could not be built, so that callers can tell this from 0, nothing
// waiting.
int waitingCount(Database& db, const DateTime& now)
{
    QVector<Item> rows;
    return waiting(db, now, &rows) ? int(rows.size()) : -1;
}

QString reportTable()
{
    return QStringLiteral("ReviewList");
}

// Turns the items into report rows with the columns asked for, in the order asked for; a column
// may be repeated. All names are checked before rows is touched, so an unknown one leaves it as it
// was and is handed back in unknown.
bool reportRows(const QVector<Item>& items, const QStringList& expressions,
                QVector<QVariantList>* rows, QString* unknown)
{
    // The positions must match the list of values built for each item below, since the index found
    // here picks the value there.
    static const QStringList columns{QStringLiteral("key"),      QStringLiteral("kind"),
                                     QStringLiteral("employee"), QStringLiteral("userid"),
                                     QStringLiteral("day"),      QStringLiteral("why")};
    QVector<int> picked;
    const QString prefix = reportTable().toLower() + QLatin1Char('.');
    for (const QString& e : expressions) {
        const QString name = e.trimmed().toLower();
        // "ReviewList.Day" becomes "reviewlist.day", loses the prefix and is found as "day" at
        // index 4. A missing prefix and an unknown column both give -1.
        const int c = name.startsWith(prefix) ? int(columns.indexOf(name.mid(prefix.size()))) : -1;
        if (c < 0) {
            *unknown = e;
            return false;
        }
        picked.append(c);
    }
    rows->clear();
    for (const Item& i : items) {
        // Station rows have no day and get Null here, not an empty text.
        const QVariant day =
            i.day.isValid() ? QVariant(DateTime::fromQDate(i.day).toDbString()) : QVariant();
        const QVariantList all{i.key, i.kind, i.name, i.userId, day, i.why};
        QVariantList row;
        for (int c : picked)
            row.append(all.at(c));
        rows->append(row);
    }
    return true;
}

// Nothing is removed or changed in the records themselves: the mark is one more audit entry, which
// waiting() finds by the item's key.
bool markSeen(Database& db, const Item& item, const QString& reason, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (reason.trimmed().isEmpty())
        return fail(QStringLiteral("Please give the reason why the row needs nothing more."));
    // The reason travels through this scope and not in the change, so it is set up before the
    // entry is recorded and lives until the function returns.
    const audit::ReasonScope scope(reason.trimmed());
    audit::Change change{kSeenTable, item.key, kSeenAction, {}, {}};
    // Items are computed anew for each list and not stored, so the entry keeps the text, employee
    // and day that were seen.
    change.after.insert(QStringLiteral("Why"), item.why);
    if (!item.userId.isEmpty())
        change.after.insert(QStringLiteral("UserId"), item.userId);
    if (item.day.isValid())
        change.after.insert(QStringLiteral("Day"), item.day.toString(Qt::ISODate));
    if (!audit::record(db, change))
        return fail(db.lastErrorText());
    return true;
}

} // namespace review
