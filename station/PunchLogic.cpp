/*
 * Decides whether a clock-in is allowed and tardy, and writes clock-ins and clock-outs with their
 * audit rows in one transaction. The decisions work on day schedules: shifts are placed on the
 * punch's date, widened by the restriction minutes and compared with the punch. Both writing
 * methods read the open record again inside the transaction, fix the moment to write, store it,
 * audit it and commit. When the connection is lost during a commit, the punch is remembered in
 * m_unanswered, and a retry with the same arguments first asks the database whether it landed. One
 * object must therefore serve both the first try and its retry.
 */
#include "PunchLogic.h"

#include "Audit.h"
#include "Clock.h"
#include "ConfigRow.h"
#include "ConfigTime.h"
#include "Schedule.h"
#include "TimeCalc.h"

#include <QSqlQuery>

namespace {

bool isMidnight(const DateTime& t)
{
    // NoTime also has 00:00 as its time of day, so it must be ruled out first or a missing shift
    // time would pass for midnight.
    return !t.isNoTime() && t.secondsOfDay() == 0;
}

// The date of d at the time of day of t (a time of day or NoTime, whose time of day is 00:00).
DateTime at(const DateTime& d, const DateTime& t)
{
    return d.datePart().addSecs(t.secondsOfDay());
}

// Minute boundaries crossed from a to b, as a calendar minute count does.
qint64 minuteBoundaries(const DateTime& a, const DateTime& b)
{
    // Rounds down for negative seconds too, where C++ division would round towards zero: -30 gives
    // 0 - 1 = -1. Whole minutes are compared, so 08:00:59 to 08:01:00 counts as 1 and 08:00:00 to
    // 08:00:59 as 0.
    auto minuteOf = [](qint64 s) { return s / 60 - ((s % 60 != 0) && (s < 0)); };
    return minuteOf(b.seconds()) - minuteOf(a.seconds());
}

// Shift k's times of a day schedule.
void shiftTimes(const DaySchedule& day, int k, DateTime& in, DateTime& out)
{
    in = k == 1 ? day.in1 : day.in2;
    out = k == 1 ? day.out1 : day.out2;
}

bool isUniqueViolation(const QSqlError& e)
{
    // 23505 is PostgreSQL's unique violation; 2067 and 1555 are SQLite's extended codes for a
    // unique and a primary key constraint.
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("23505") || code == QLatin1String("2067") ||
           code == QLatin1String("1555");
}

} // namespace

PunchEmployee punchEmployee(const QString& userId,
                            const std::function<QVariant(const QString& column)>& column)
{
    PunchEmployee e;
    e.userId = userId;
    e.name = column(QStringLiteral("Name")).toString();
    e.restrictToSchedule = column(QStringLiteral("RestrictToSchedule")).toBool();
    e.lunchPunchOut = column(QStringLiteral("LunchPunchOut"));
    return e;
}

bool PunchLogic::readOpenRecord(const QString& userId, std::optional<OpenRecord>& out)
{
    // Cleared before the query, so a failed read cannot leave an older record in out. True with an
    // empty out means the employee has no open record.
    out.reset();
    Database::Rows q;
    if (!m_db.query(q, StationSql::openRecord(), {userId}))
        return false;
    if (q.next()) {
        OpenRecord r;
        r.id = q.value(0).toLongLong();
        r.timeIn = DateTime::fromVariant(q.value(1)).value_or(DateTime::noTime());
        r.timeInOffset = site::momentOf(r.timeIn, q.value(2)).offsetMinutes;
        out = r;
    }
    // Ends the read before returning, because clockIn and clockOut go on to write in the same
    // transaction.
    q.finish();
    return true;
}

std::optional<OpenRecord> PunchLogic::openRecord(const QString& userId)
{
    std::optional<OpenRecord> r;
    readOpenRecord(userId, r);
    return r;
}

int PunchLogic::restrictMinutes()
{
    const QVariant v = m_db.scalar(StationSql::restrictMinutes());
    if (!v.isValid() || v.isNull())
        return 0;
    // The setting may hold a fraction; it is rounded to the nearest minute, so 7.5 becomes 8.
    return qRound(v.toDouble());
}

PunchLogic::DaysAround PunchLogic::daysAround(const QString& userId, const DateTime& d)
{
    DaysAround around;
    QVector<std::optional<DaySchedule>> days;
    // Three days starting the day before d, so the indexes below are yesterday, the day itself and
    // tomorrow. If the read fails all three stay empty, which the callers treat like a day without
    // a schedule.
    if (bGetDaySchedules(m_db, userId, d.addDays(-1), 3, days)) {
        around.before = days[0];
        around.day = days[1];
        around.after = days[2];
    }
    return around;
}

bool PunchLogic::bAllowClockIn(const PunchEmployee& e, const DateTime& t, int& minutesOver)
{
    minutesOver = 0;
    if (!e.restrictToSchedule)
        return true;
    // Only the schedule of t's own date counts here; the neighbouring days matter to shiftOf
    // alone.
    return allowedBy(restrictMinutes(), daysAround(e.userId, t).day, t, minutesOver);
}

bool PunchLogic::allowedBy(int r, const std::optional<DaySchedule>& schedule, const DateTime& t,
                           int& minutesOver)
{
    minutesOver = 0;
    if (!schedule)
        return true;
    const DaySchedule& day = *schedule;

    // Window end on the date of t: midnight is the day's last second, a missing out-time the
    // day's first moment (such a shift admits nobody).
    auto windowEnd = [&](const DateTime& out) {
        if (out.isNoTime())
            return t.datePart();
        if (isMidnight(out))
            return t.datePart().addSecs(86399);
        return at(t, out);
    };
    auto inside = [&](const DateTime& start, const DateTime& end) {
        if (start <= t && t <= end) {
            // start already lies r minutes before the in-time, so r is taken off again to count
            // from the in-time itself. With an in-time of 08:00 and r = 10, start is 07:50: a
            // punch at 08:05 gives 15 - 10 = 5, one at 07:55 gives 5 - 10 = -5.
            minutesOver = int(minuteBoundaries(start, t) - r);
            return true;
        }
        return false;
    };

    // Shift 1 is tried first and wins where the windows overlap. With shifts 08:00 to 12:00 and
    // 12:30 to 17:00 and r = 60, a punch at 11:45 falls in both and is measured from 08:00, giving
    // 225 minutes over.
    if (!day.in1.isNoTime()) {
        const DateTime start =
            (isMidnight(day.in1) ? t.datePart().addSecs(1) : at(t, day.in1)).addMinutes(-r);
        if (inside(start, windowEnd(day.out1)))
            return true;
    }
    if (day.in2.isNoTime())
        return false;
    return inside(at(t, day.in2).addMinutes(-r), windowEnd(day.out2));
}

bool PunchLogic::bUserTardy(const PunchEmployee& e, int minutesOver, const DateTime& t)
{
    // minutesOver must come from bAllowClockIn for the same t; it is not worked out again here.
    return tardyBy(e.userId, restrictMinutes(), daysAround(e.userId, t), minutesOver, t);
}

PunchLogic::ClockInDecision PunchLogic::decideClockIn(const PunchEmployee& e, const DateTime& t)
{
    ClockInDecision d;
    const int r = restrictMinutes();
    const DaysAround days = daysAround(e.userId, t);
    // Without a schedule restriction allowedBy is not called and minutesOver stays 0, which is
    // then what tardyBy compares with the limit.
    d.allowed = !e.restrictToSchedule || allowedBy(r, days.day, t, d.minutesOver);
    d.tardy = d.allowed && tardyBy(e.userId, r, days, d.minutesOver, t);
    return d;
}

bool PunchLogic::tardyBy(const QString& userId, int r, const DaysAround& days, int minutesOver,
                         const DateTime& t)
{
    if (!days.day)
        return false;

    // The shifts of the punch's own day: a clock-in sent from a station's queue after midnight
    // is judged against the day it was made.
    std::optional<ShiftWindow> window;
    ShiftWindow s;
    if (shiftOf(days, 1, t.datePart(), s)) {
        s.in = s.in.addMinutes(-r);
        if (s.in <= t && t <= s.out)
            window = s;
        else if (shiftOf(days, 2, t.datePart(), s)) {
            // shiftOf starts from a fresh window, so the minutes taken off shift 1's start do not
            // carry over into shift 2.
            s.in = s.in.addMinutes(-r);
            if (s.in <= t && t <= s.out)
                window = s;
        }
    }
    if (!window)
        return false;

    // Only the first clock-in of a shift can be late.
    const QVariant earlier = m_db.scalar(StationSql::recordsInWindow(),
                                         {userId, window->in.toDbValue(), window->out.toDbValue()});
    // The window of a night shift can begin yesterday, so a return after midnight is not taken for
    // a first clock-in. With 22:00 to midnight yesterday and midnight to 06:00 today, a record
    // from 22:00 keeps a punch at 00:30 from being tardy.
    if (earlier.toLongLong() > 0)
        return false;

    const std::optional<ConfigRow> config = readConfig(m_db);
    if (!config || !config->tardyMinutes)
        return false;
    // Strictly more than the limit: with tardyMinutes at 5, 5 minutes over is still on time and 6
    // is tardy.
    return minutesOver > *config->tardyMinutes;
}

bool PunchLogic::bGetShift(const PunchEmployee& e, const DateTime& d, int shift, ShiftWindow& out)
{
    // Placed on the day asked about: a punch is judged by its own moment, not by today.
    return shiftOf(daysAround(e.userId, d), shift, d.datePart(), out);
}

bool PunchLogic::shiftOf(const DaysAround& days, int shift, const DateTime& today, ShiftWindow& out)
{
    // Callers that get false find both ends at NoTime, not a window from an earlier call.
    out = ShiftWindow{};
    if (!days.day)
        return false;
    DateTime inTime, outTime;
    shiftTimes(*days.day, shift, inTime, outTime);
    if (inTime.isNoTime())
        return false;
    out.in = at(today, inTime);
    out.out = at(today, outTime);

    // A first shift starting at midnight may continue the last shift of the day before. If that
    // one ends at midnight, the two are joined: 22:00 to 00:00 followed by 00:00 to 06:00 starts
    // at 22:00 yesterday.
    if (shift == 1 && isMidnight(inTime) && days.before) {
        const DaySchedule& before = *days.before;
        const int last = before.in2.isNoTime() ? 1 : 2;
        DateTime lastIn, lastOut;
        shiftTimes(before, last, lastIn, lastOut);
        if (isMidnight(lastOut))
            out.in = at(today.addDays(-1), lastIn);
    }
    // An out-time of midnight means the end of the day, but at() has placed it at the day's start,
    // so it is replaced here. It runs on to tomorrow's first out-time if tomorrow starts at
    // midnight, and otherwise stops at 23:59:59.
    if (isMidnight(outTime)) {
        if (days.after && isMidnight(days.after->in1))
            out.out = at(today.addDays(1), days.after->out1);
        else
            out.out = today.addSecs(86399);
    }
    return true;
}

PunchLogic::Outcome PunchLogic::failed(bool adding)
{
    // Kept for lastConflict() and lastErrorText(), which describe the last clockIn or clockOut;
    // both methods clear the two fields when they start.
    m_conflict = m_db.classify(m_db.lastError(), adding);
    m_errorText = m_db.lastErrorText();
    if (m_conflict == Conflict::ConnectionLost)
        return Outcome::Lost;
    return m_conflict == Conflict::LockedOnSave || m_conflict == Conflict::LockedOnUpdate
               ? Outcome::Locked
               : Outcome::Failed;
}

bool PunchLogic::isUnanswered(bool clockIn, const QString& userId, const Moment& t) const
{
    // All three must match, so a retry has to pass the moment of the first try and not a fresh
    // reading of the clock. With a new moment the punch counts as a different one and the lost
    // write is not looked for.
    return m_unanswered && m_unanswered->clockIn == clockIn && m_unanswered->userId == userId &&
           m_unanswered->t == t;
}

bool PunchLogic::serverDecides(Database& db)
{
    return db.engine() == Engine::PostgreSQL && !Clock::instance().standsForServer();
}

bool PunchLogic::momentToWrite(const Moment& t, Moment& out)
{
    // Without the server's moment the punch keeps its own. A missing server time is reported as a
    // failure and does not fall back to the station's clock.
    out = t;
    if (!m_serverMoment)
        return true;
    const QVariant v = m_db.scalar(StationSql::serverNow());
    if (!v.isValid() || v.isNull())
        return false;
    out = site::fromUtcSeconds(v.toLongLong());
    return true;
}

PunchLogic::Outcome PunchLogic::clockIn(const QString& userId, const Moment& t, bool tardy)
{
    m_conflict = Conflict::None;
    m_errorText.clear();
    // Tells a connection lost during the commit, when the write may have landed, from one lost
    // earlier, when it cannot have.
    bool committing = false;
    {
        WriteTransaction tx(m_db);
        if (!tx.ok())
            return failed(true);
        // The search uses the moment the write carried, which can be the server's and differ from
        // t. If the query itself fails, m_unanswered is kept so that the next retry can ask again.
        if (isUnanswered(true, userId, t)) {
            QSqlQuery q;
            if (!m_db.query(q, StationSql::clockInAt(),
                            {userId, m_unanswered->written.local.toDbValue()}))
                return failed(true);
            const bool landed = q.next();
            q.finish();
            m_unanswered.reset();
            if (landed)
                return Outcome::Written;
        }
        std::optional<OpenRecord> open;
        if (!readOpenRecord(userId, open))
            return failed(true);
        // Checked after the search for an unanswered punch: in the other order, a retry would meet
        // its own landed record and report AlreadyIn.
        if (open)
            return Outcome::AlreadyIn;
        if (!momentToWrite(t, m_written))
            return failed(true);
        const DateTime at = m_written.local;
        Database::Rows q;
        if (m_db.query(q, StationSql::insertClockIn(),
                       {userId, at.toDbValue(), m_written.offsetMinutes, tardy})) {
            const QVariant id = q.next() ? q.value(0) : QVariant();
            q.finish();
            // The commit is reached only when the audit row went in as well. If either step fails,
            // control drops to the handling below the block, after tx has been destroyed.
            if (audit::record(m_db, {QStringLiteral("HoursWorked"),
                                     id.toString(),
                                     QStringLiteral("insert"),
                                     {},
                                     {{QStringLiteral("HoursWorkedId"), id},
                                      {QStringLiteral("UserId"), userId},
                                      {QStringLiteral("Type"), 0},
                                      {QStringLiteral("TimeIn"), at.toDbValue()},
                                      {QStringLiteral("TimeInOffset"), m_written.offsetMinutes},
                                      {QStringLiteral("Completed"), false},
                                      {QStringLiteral("Tardy"), tardy},
                                      {QStringLiteral("Paid"), true}}})) {
                committing = true;
                if (tx.commit())
                    return Outcome::Written;
            }
        } else if (isUniqueViolation(m_db.lastError())) {
            // Another clock-in got in between the read above and this insert, so the result is the
            // same as if the read had found it.
            m_conflict = Conflict::SecondOpenRecord;
            return Outcome::AlreadyIn;
        }
    }
    const Outcome o = failed(true);
    if (o == Outcome::Lost) {
        if (committing)
            m_unanswered = Unanswered{true, userId, t, 0, {}, m_written};
        return o; // whether it landed is asked on the retry, over a new connection
    }
    // Whatever the engine said, an open record that exists now means another station won.
    if (openRecord(userId)) {
        m_conflict = Conflict::SecondOpenRecord;
        return Outcome::AlreadyIn;
    }
    return o;
}

PunchLogic::Outcome PunchLogic::clockOut(const PunchEmployee& e, const Moment& t,
                                         ClockOutResult& result, qint64 decidedId)
{
    m_conflict = Conflict::None;
    m_errorText.clear();
    result = ClockOutResult{};
    WriteTransaction tx(m_db);
    if (!tx.ok())
        return failed(false);
    if (isUnanswered(false, e.userId, t)) {
        QSqlQuery q;
        if (!m_db.query(q, StationSql::recordCompletion(), {m_unanswered->recordId}))
            return failed(false);
        // Landed means completed at exactly the moment this punch carried. A record completed at
        // another moment was closed by someone else, and the punch goes on to the normal checks,
        // where a missing open record gives AlreadyOut.
        const bool landed = q.next() && q.value(0).toBool() &&
                            DateTime::fromVariant(q.value(1)).value_or(DateTime::noTime()) ==
                                m_unanswered->written.local;
        q.finish();
        // Copied before the reset destroys it, so that the retry returns the minutes and flags of
        // the first try without working them out again.
        const ClockOutResult earlier = m_unanswered->result;
        m_unanswered.reset();
        if (landed) {
            result = earlier;
            return Outcome::Written;
        }
    }
    std::optional<OpenRecord> open;
    if (!readOpenRecord(e.userId, open))
        return failed(false);
    if (!open)
        return Outcome::AlreadyOut;
    // Another station may have clocked the employee out and in again while this punch waited:
    // the time taken then belongs to the record decided on, never to a later one.
    if (decidedId != 0 && open->id != decidedId)
        return Outcome::PunchAgain;
    if (!momentToWrite(t, m_written))
        return failed(false);
    // Compared as instants: an hour repeated in autumn may put the clock-out's wall time first.
    if (m_written.utcSeconds() < open->in().utcSeconds())
        return Outcome::PunchAgain;
    const DateTime at = m_written.local;
    result.timeIn = open->timeIn;

    const std::optional<ConfigRow> config = readConfig(m_db);
    // An empty optional is a failed read and stops the punch. A config that was read but has no
    // row does not: the record is then completed without total and lunch.
    if (!config)
        return failed(false);
    const bool haveConfig = config->present;
    const QVariant hoursForLunch = config->hoursForLunchValue();
    const int roundTo = config->roundingGrid();

    result.minutes = nWorkedMinutes(open->in(), m_written, roundTo);
    // Must be known before the next two values: hours that cannot be right get neither a lunch
    // mark nor pay.
    result.review = workHoursFault(result.minutes) != HoursFault::None;
    result.lunch = !result.review && bLunchApplies(e.lunchPunchOut, hoursForLunch, result.minutes);
    const bool paid = !result.review;
    // One statement completes the record and tells whether it lies in a closed pay period.
    // Nobody is kept from clocking out: such a record is completed all the same and marked for
    // the administrator.
    bool completed = false;
    QVariant lunchMinutes;
    {
        const Engine engine = m_db.engine();
        Database::Rows rows;
        bool ok = false;
        if (haveConfig) {
            // The values are bound by position, so their order, with lunch given twice, has to
            // follow the statement's placeholders.
            ok = m_db.query(rows, StationSql::completeRecord(engine),
                            {at.toDbValue(), m_written.offsetMinutes,
                             storedWorkMinutes(result.minutes), result.lunch, result.lunch, paid,
                             open->id});
            result.totalWritten = true;
        } else {
            ok = m_db.query(rows, StationSql::completeRecordWithoutTotal(engine),
                            {at.toDbValue(), m_written.offsetMinutes, paid, open->id});
        }
        if (!ok)
            return failed(false);
        // The statement returns a row only if it completed the record; no row is not an error but
        // means the record was no longer open.
        completed = rows.next();
        result.closedPeriod = completed && rows.value(0).toBool();
        if (completed && result.totalWritten)
            lunchMinutes = rows.value(1);
    } // the statement ends here, before the audit row and the commit
    if (!completed)
        return Outcome::AlreadyOut; // completed by another station between our read and write
    // The two maps hold the same columns before and after the change. Whatever is added to one
    // below is added to the other, and only for columns this punch really wrote; Paid starts as
    // true because clockIn inserts it so.
    QVariantMap was{{QStringLiteral("TimeOut"), QVariant()},
                    {QStringLiteral("TimeOutOffset"), QVariant()},
                    {QStringLiteral("Completed"), false},
                    {QStringLiteral("Paid"), true}};
    QVariantMap now{{QStringLiteral("TimeOut"), at.toDbValue()},
                    {QStringLiteral("TimeOutOffset"), m_written.offsetMinutes},
                    {QStringLiteral("Completed"), true},
                    {QStringLiteral("Paid"), paid}};
    if (result.totalWritten) {
        was.insert(QStringLiteral("TotalTime"), QVariant());
        was.insert(QStringLiteral("Lunch"), QVariant());
        now.insert(QStringLiteral("TotalTime"), storedWorkMinutes(result.minutes));
        now.insert(QStringLiteral("Lunch"), result.lunch);
        if (!lunchMinutes.isNull()) {
            was.insert(QStringLiteral("LunchMinutes"), QVariant());
            now.insert(QStringLiteral("LunchMinutes"), lunchMinutes);
        }
    }
    if (result.closedPeriod) {
        was.insert(QStringLiteral("NeedsReview"), QVariant());
        now.insert(QStringLiteral("NeedsReview"), true);
    }
    if (!audit::record(m_db, {QStringLiteral("HoursWorked"), QString::number(open->id),
                              QStringLiteral("update"), was, now}))
        return failed(false);
    if (!tx.commit()) {
        // Only a connection lost at the commit is remembered, since after an earlier failure there
        // is no write to look for. The result is stored with it for the retry.
        const Outcome o = failed(false);
        if (o == Outcome::Lost)
            m_unanswered = Unanswered{false, e.userId, t, open->id, result, m_written};
        return o;
    }
    return Outcome::Written;
}

QString PunchLogic::clockOutText(qint32 minutes)
{
    // The minutes are divided as a real number, so 510 becomes 8.5 hours and not 8.
    return QStringLiteral("Clocked OUT Successfully!") + QLatin1Char('\r') +
           QStringLiteral("You worked ") + DateFormat::plainNumber(minutes / 60.0) +
           QStringLiteral(" hours");
}

QString PunchLogic::reviewText(const DateTime& timeIn)
{
    return QStringLiteral("Your clock-in of %1 at %2 had no clock-out.")
               .arg(DateFormat::shortDate(timeIn), DateFormat::hhmmAmPm(timeIn)) +
           QLatin1Char('\r') +
           QStringLiteral("This clock-out was recorded without pay; a supervisor will correct "
                          "your hours.");
}

bool PunchLogic::countWrongPassword(const QString& userId, const DateTime& when)
{
    // The count and its audit row go in together: a guess that is counted is also on record.
    WriteTransaction t(m_db);
    if (!t.ok())
        return false;
    QSqlQuery q;
    // The statement returns the count after adding this failure; without a row there is nothing to
    // audit, and the method returns before the commit.
    if (!m_db.query(q, StationSql::countWrongPassword(), {userId, when.toDbValue()}) || !q.next())
        return false;
    const int failures = q.value(0).toInt();
    q.finish();
    const QString failuresColumn = QStringLiteral("Failures");
    // A count of 1 means the row is new, so the audit shows an insert with nothing before it.
    // Otherwise the old value is one less: a count of 3 is recorded as an update from 2 to 3.
    const bool first = failures == 1;
    if (!audit::record(m_db, {QStringLiteral("PasswordFailures"),
                              userId,
                              first ? QStringLiteral("insert") : QStringLiteral("update"),
                              first ? QVariantMap{} : QVariantMap{{failuresColumn, failures - 1}},
                              {{failuresColumn, failures},
                               {QStringLiteral("LastFailure"), when.toDbValue()}}}))
        return false;
    return t.commit();
}
