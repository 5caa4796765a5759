/*
 * Turns each queued punch into a row of HoursWorked by replaying it through PunchLogic. catchUp
 * runs forward, which hands the pending punches one by one to forwardOne; there a lookup for an
 * earlier write comes first, then forwardClockIn or forwardClockOut, then the commit, then the
 * removal from the queue. Punches that do not fit go to storeForReview instead. The helpers run
 * inside the transaction forwardOne opened and report failure by returning false, which ends the
 * pass and leaves the rest queued. The error text and the counts are kept in members across calls.
 */
#include "OfflineForwarder.h"

#include "Audit.h"
#include "Clock.h"
#include "Database.h"
#include "OfflineQueue.h"
#include "PunchLogic.h"
#include "StationClock.h"

#include <QSqlQuery>

namespace {

// The punch ID is bound twice, because one ID may sit in either column: a clock-in marks
// PunchInId, a clock-out PunchOutId.
QString punchIdKnown()
{
    return QStringLiteral("SELECT HoursWorkedId FROM HoursWorked WHERE PunchInId = ? OR "
                          "PunchOutId = ?");
}
// A punch whose first attempt went unanswered was sent without its ID: found by what it wrote.
QString clockInWritten()
{
    return QStringLiteral("SELECT HoursWorkedId FROM HoursWorked WHERE UserId = ? AND Type = 0 "
                          "AND TimeIn = ?");
}
// TimeOut must equal the punch exactly, while TimeIn only has to lie at or before it, since a
// queued clock-out does not carry the start of its record.
QString clockOutWritten()
{
    return QStringLiteral("SELECT HoursWorkedId FROM HoursWorked WHERE UserId = ? AND Type = 0 "
                          "AND TimeIn <= ? AND TimeOut = ?");
}
// A completed record of the employee that ends after the moment: a clock-in there would overlap
// it, or open a record that the next clock-out closes after it.
QString recordEndingAfter()
{
    // The comparison is strict. With a record from 08:00 to 12:00, a clock-in at 11:00 finds it,
    // but one at 12:00 does not and may start a new record there.
    return QStringLiteral("SELECT HoursWorkedId FROM HoursWorked WHERE UserId = ? AND Type = 0 "
                          "AND TimeOut > ?");
}
QString employeeRow()
{
    return QStringLiteral("SELECT Name, RestrictToSchedule, LunchPunchOut FROM UserInfo "
                          "WHERE UserId = ?");
}
// Finds the new record by its being open, not by ID. This relies on forwardClockIn having seen no
// open record before it wrote one in the same transaction.
QString markClockIn()
{
    return QStringLiteral("UPDATE HoursWorked SET PunchInId = ? WHERE UserId = ? AND Type = 0 "
                          "AND Completed = FALSE");
}
QString markClockOut()
{
    return QStringLiteral("UPDATE HoursWorked SET PunchOutId = ? WHERE HoursWorkedId = ?");
}
// Completed is TRUE from the start, so the row is never taken for the open record that markClockIn
// looks for. TotalTime is 0 because both ends hold the same moment.
QString insertForReview()
{
    return QStringLiteral("INSERT INTO HoursWorked (UserId, Type, TimeIn, TimeOut, Completed, "
                          "Tardy, Paid, TotalTime, Lunch, NeedsReview, PunchInId, PunchOutId, "
                          "TimeInOffset, TimeOutOffset) "
                          "VALUES (?, 0, ?, ?, TRUE, FALSE, FALSE, 0, FALSE, TRUE, ?, ?, ?, ?) "
                          "RETURNING HoursWorkedId");
}
QString reportQueue()
{
    return QStringLiteral("INSERT INTO StationStatus (Station, LastSeen, Queued, OldestQueued, "
                          "ClockOffset) VALUES (?, ?, ?, ?, ?) ON CONFLICT (Station) DO UPDATE "
                          "SET LastSeen = excluded.LastSeen, Queued = excluded.Queued, "
                          "OldestQueued = excluded.OldestQueued, ClockOffset = "
                          "excluded.ClockOffset");
}

// A null that still has the text type, for columns that must be stored as NULL.
QVariant nullText()
{
    return QVariant(QMetaType(QMetaType::QString));
}

} // namespace

bool OfflineForwarder::forward()
{
    // Stops at the first failure, because a later punch may depend on an earlier one: a clock-out
    // needs the record its clock-in opens.
    for (const QueuedPunch& p : m_queue.pending()) {
        if (!forwardOne(p))
            return false;
    }
    return m_queue.count() == 0;
}

bool OfflineForwarder::catchUp()
{
    const bool sent = forward();
    // A failed refresh is only logged. The punches are on the server by then, so the result still
    // says they were sent.
    if (sent && !m_queue.refreshCache(m_db))
        qWarning("%s", qPrintable(m_queue.lastError()));
    if (!m_db.connectionLost())
        reportStatus();
    return sent;
}

bool OfflineForwarder::queueDecides(const QString& userId)
{
    if (m_queue.count() == 0)
        return false;
    // The result is not used: a punch of one employee that stays queued need not hold up another.
    // If only A's punch remains and the connection holds, the answer for B is false.
    catchUp();
    return m_db.connectionLost() || m_queue.hasQueued(userId);
}

bool OfflineForwarder::exists(const QString& sql, const QVariantList& binds, bool& found)
{
    QSqlQuery q;
    if (!m_db.query(q, sql, binds))
        return failed();
    found = q.next();
    q.finish();
    return true;
}

bool OfflineForwarder::alreadyStored(const QueuedPunch& p, bool& stored)
{
    if (!exists(punchIdKnown(), {p.punchId, p.punchId}, stored))
        return false;
    // Without maybeLanded the punch ID alone settles it. The search by time is kept for doubtful
    // punches, as it could also match a record that came from elsewhere.
    if (stored || !p.maybeLanded)
        return true;
    const QVariant t = p.moment.toDbValue();
    return p.clockIn ? exists(clockInWritten(), {p.userId, t}, stored)
                     : exists(clockOutWritten(), {p.userId, t, t}, stored);
}

bool OfflineForwarder::forwardOne(const QueuedPunch& p)
{
    {
        // The inner block ends the transaction before the queue is touched. A punch found already
        // stored leaves it without a commit, since only reads were made.
        WriteTransaction tx(m_db);
        if (!tx.ok())
            return failed();
        bool stored = false;
        if (!alreadyStored(p, stored))
            return false;
        if (stored) {
            ++m_counts.known;
        } else {
            if (!(p.clockIn ? forwardClockIn(p) : forwardClockOut(p)))
                return false;
            if (!tx.commit())
                return failed();
        }
    }
    // The server holds the punch now. Should this removal be lost, the punch ID finds it there
    // on the next forward.
    if (!m_queue.remove(p.seq)) {
        m_error = m_queue.lastError();
        return false;
    }
    return true;
}

bool OfflineForwarder::storeForReview(const QueuedPunch& p)
{
    const QVariant t = p.moment.toDbValue();
    const qint32 offset = p.at().offsetMinutes;
    // Must stay in scope until audit::record has run, so that the entry is made under this reason.
    const audit::ReasonScope reason(
        (p.clockIn ? QStringLiteral("Clock-in made at station %1 while the server could not be "
                                    "reached; it does not fit the employee's records")
                   : QStringLiteral("Clock-out made at station %1 while the server could not be "
                                    "reached; it does not fit the employee's records"))
            .arg(m_queue.stationName()));
    QSqlQuery q;
    if (!m_db.query(q, insertForReview(),
                    {p.userId, t, t, p.clockIn ? QVariant(p.punchId) : nullText(),
                     p.clockIn ? nullText() : QVariant(p.punchId), offset, offset}))
        return failed();
    const QVariant id = q.next() ? q.value(0) : QVariant();
    q.finish();
    if (!audit::record(m_db, {QStringLiteral("HoursWorked"),
                              id.toString(),
                              QStringLiteral("insert"),
                              {},
                              {{QStringLiteral("HoursWorkedId"), id},
                               {QStringLiteral("UserId"), p.userId},
                               {QStringLiteral("Type"), 0},
                               {QStringLiteral("TimeIn"), t},
                               {QStringLiteral("TimeOut"), t},
                               {QStringLiteral("TimeInOffset"), offset},
                               {QStringLiteral("TimeOutOffset"), offset},
                               {QStringLiteral("Completed"), true},
                               {QStringLiteral("Paid"), false},
                               {QStringLiteral("TotalTime"), 0},
                               {QStringLiteral("NeedsReview"), true}}}))
        return failed();
    ++m_counts.flagged;
    return true;
}

bool OfflineForwarder::failed()
{
    m_error = m_db.lastErrorText();
    return false;
}

// Returns false without noting the error; the callers do that through failed(). An unknown
// employee is no failure: known becomes false and e carries just the ID.
bool OfflineForwarder::readEmployee(const QString& userId, PunchEmployee& e, bool& known)
{
    QSqlQuery q;
    if (!m_db.query(q, employeeRow(), {userId}))
        return false;
    known = q.next();
    e = known ? punchEmployee(userId, [&](const QString& c) { return q.value(c); })
              : PunchEmployee{userId, {}, false, {}};
    // Comes after punchEmployee, which reads its columns from the query's current row.
    q.finish();
    return true;
}

bool OfflineForwarder::forwardClockIn(const QueuedPunch& p)
{
    PunchLogic logic(m_db);
    std::optional<OpenRecord> open;
    bool later = false, known = false;
    PunchEmployee e;
    if (!logic.readOpenRecord(p.userId, open) ||
        !exists(recordEndingAfter(), {p.userId, p.moment.toDbValue()}, later) ||
        !readEmployee(p.userId, e, known))
        return failed();
    if (open || later || !known)
        return storeForReview(p);

    // The schedule is checked now, on the server's data. A clock-in the schedule would have
    // refused is kept, and marked for review.
    const quint64 failures = m_db.failureCount();
    const PunchLogic::ClockInDecision decision = logic.decideClockIn(e, p.moment);
    const bool allowed = decision.allowed;
    // The decision itself has no way to report a failed read. A changed failure count reveals one,
    // so that a database error is not taken for a refusal by the schedule.
    if (m_db.failureCount() != failures)
        return failed();
    if (logic.clockIn(p.userId, p.at(), decision.tardy) != PunchLogic::Outcome::Written) {
        m_error = logic.lastErrorText();
        return false;
    }
    if (!m_db.execute(markClockIn(), {p.punchId, p.userId}))
        return failed();
    if (!allowed) {
        const audit::ReasonScope reason(
            QStringLiteral("Clock-in made at station %1 while the server could not be reached; "
                           "the employee's schedule does not allow it at that time")
                .arg(m_queue.stationName()));
        // The clock-in returned no record ID, so the open record is read again to learn which row
        // to mark and audit.
        std::optional<OpenRecord> written;
        if (!logic.readOpenRecord(p.userId, written) || !written ||
            !m_db.execute(QStringLiteral("UPDATE HoursWorked SET NeedsReview = TRUE WHERE "
                                         "HoursWorkedId = ?"),
                          {written->id}) ||
            !audit::record(m_db, {QStringLiteral("HoursWorked"),
                                  QString::number(written->id),
                                  QStringLiteral("update"),
                                  {{QStringLiteral("NeedsReview"), QVariant()}},
                                  {{QStringLiteral("NeedsReview"), true}}}))
            return failed();
        ++m_counts.flagged;
        return true;
    }
    ++m_counts.written;
    return true;
}

bool OfflineForwarder::forwardClockOut(const QueuedPunch& p)
{
    PunchLogic logic(m_db);
    std::optional<OpenRecord> open;
    PunchEmployee e;
    bool known = false;
    if (!logic.readOpenRecord(p.userId, open) || !readEmployee(p.userId, e, known))
        return failed();
    const Moment at = p.at();
    // Compared in UTC, so a clock change during the shift does no harm: in at 01:50 at UTC+2 is
    // 23:50, out at 01:10 at UTC+1 is 00:10, twenty minutes later. Equal moments are accepted.
    if (!open || at.utcSeconds() < open->in().utcSeconds())
        return storeForReview(p);
    PunchLogic::ClockOutResult result;
    if (logic.clockOut(e, at, result, open->id) != PunchLogic::Outcome::Written) {
        m_error = logic.lastErrorText();
        return false;
    }
    if (!m_db.execute(markClockOut(), {p.punchId, open->id}))
        return failed();
    if (result.review || result.closedPeriod)
        ++m_counts.flagged;
    else
        ++m_counts.written;
    return true;
}

bool OfflineForwarder::reportStatus()
{
    const std::optional<DateTime> oldest = m_queue.oldest();
    // Each refresh measures the station's clock against the server's, puts the clock the
    // station shows right, and tells the administrator how far off the station's own was.
    qint64 ahead = 0;
    if (!followServerClock(m_db, ahead))
        return failed();
    // The time is read after followServerClock, so LastSeen follows the corrected clock. An empty
    // queue stores NULL as its oldest punch.
    if (!m_db.execute(reportQueue(),
                      {m_queue.stationName(), currentTime().toDbValue(), m_queue.count(),
                       oldest ? oldest->toDbValue() : nullText(), ahead}))
        return failed();
    return true;
}
