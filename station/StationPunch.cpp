#include "StationPunch.h"

#include "GuardedWrites.h"
#include "MessagePrompter.h"
#include "OfflineForwarder.h"

namespace {

bool retryable(PunchLogic::Outcome o)
{
    return o == PunchLogic::Outcome::Locked || o == PunchLogic::Outcome::Lost ||
           o == PunchLogic::Outcome::Failed;
}

Conflict punchConflict(PunchLogic::Outcome o, bool adding)
{
    switch (o) {
    case PunchLogic::Outcome::Locked:
        return adding ? Conflict::LockedOnSave : Conflict::LockedOnUpdate;
    case PunchLogic::Outcome::Lost:
        return Conflict::ConnectionLost;
    default:
        return Conflict::Other;
    }
}

} // namespace

StationPunch::StationPunch(Database& db, OfflineQueue* queue, QObject* owner)
    : m_db(db), m_queue(queue), m_owner(owner)
{
}

StationPunch::~StationPunch() = default;

// One attempt at the database, with the busy indicator on while it lasts.
template <typename F> auto StationPunch::attempt(F&& work)
{
    const Database::Attempt attempt(m_db);
    if (m_busy)
        m_busy(true);
    struct Restore
    {
        const std::function<void(bool)>& busy;
        ~Restore()
        {
            if (busy)
                busy(false);
        }
    } restore{m_busy};
    return work();
}

bool StationPunch::askRetry(const QString& message)
{
    return askUser(message, QStringLiteral("Error!"), kRetryCancel, m_owner) == kAnswerFirst;
}

void StationPunch::queueChanged()
{
    if (m_queueChanged)
        m_queueChanged();
}

void StationPunch::setServerAway(bool away)
{
    if (away == m_serverAway)
        return;
    m_serverAway = away;
    if (m_awayChanged)
        m_awayChanged(away);
}

void StationPunch::noteLoss()
{
    if (m_queue && m_db.connectionLost())
        setServerAway(true);
}

bool StationPunch::catchUp()
{
    if (!m_queue)
        return true;
    const bool done = attempt([&] { return OfflineForwarder(m_db, *m_queue).catchUp(); });
    queueChanged();
    return done;
}

void StationPunch::clear()
{
    m_userId.clear();
    m_nextIsClockIn = true;
    m_offline = false;
    m_decidedRecordId = 0;
    m_row.reset();
    m_cached.reset();
}

bool StationPunch::hasEmployee() const
{
    return m_cached.has_value() || (m_row && m_row->hasRow());
}

PunchEmployee StationPunch::employee() const
{
    if (m_cached)
        return PunchEmployee{m_userId, m_cached->name, m_cached->restrictToSchedule,
                             m_cached->lunchPunchOut};
    if (m_row && m_row->hasRow())
        return punchEmployee(m_userId, [&](const QString& c) { return m_row->field(c); });
    return PunchEmployee{m_userId, {}, false, {}};
}

void StationPunch::noteOpenState(const std::optional<DateTime>& openSince)
{
    if (m_queue)
        m_queue->noteOpenState(m_userId, openSince);
}

StationPunch::Decision StationPunch::decide(const QString& userId)
{
    clear();
    m_userId = userId;
    if (m_queue) {
        // The server did not answer the last time: the punch goes to the queue at once, and a
        // probe elsewhere says when the server is back.
        if (m_serverAway)
            return decideFromQueue();
        // Punches queued here reach the server before it is asked about the employee; while
        // some of the employee's cannot, the next one queues behind them.
        bool queueDecides = false;
        if (m_catchUpElsewhere) {
            queueDecides = m_queue->hasQueued(userId);
            if (queueDecides)
                m_catchUpElsewhere();
        } else {
            queueDecides =
                attempt([&] { return OfflineForwarder(m_db, *m_queue).queueDecides(userId); });
            noteLoss();
            queueChanged();
        }
        if (queueDecides)
            return decideFromQueue();
    }
    PunchLogic logic(m_db);
    std::optional<OpenRecord> open;
    // The employee's whole row with it, as the database holds it at this punch.
    auto read = [&] {
        m_row = m_db.openSet(StationSql::employee(), {userId});
        return m_row && logic.readOpenRecord(userId, open);
    };
    while (!attempt(read)) {
        if (m_queue && m_db.lastConflict() == Conflict::ConnectionLost) {
            noteLoss();
            return decideFromQueue();
        }
        // A lock held by maintenance or a lost connection says nothing about the employee:
        // guessing "Clock In" here would open a second record.
        const QString why = m_db.lastConflict() == Conflict::ConnectionLost ? lostConnectionAdvice()
                                                                            : m_db.lastErrorText();
        if (!askRetry(QStringLiteral("Couldn't read your clock records.") + QLatin1Char('\r') +
                      why)) {
            m_row.reset();
            return Decision::Cancelled;
        }
    }
    m_nextIsClockIn = !open.has_value();
    m_decidedRecordId = open ? open->id : 0;
    noteOpenState(open ? std::optional<DateTime>(open->timeIn) : std::nullopt);
    return Decision::Decided;
}

StationPunch::Decision StationPunch::decideFromQueue()
{
    std::optional<CachedEmployee> cached = m_queue->employee(m_userId);
    const std::optional<bool> next = cached ? m_queue->nextIsClockIn(*cached) : std::nullopt;
    queueChanged();
    // The server's row of an earlier employee must not stand in for this one.
    m_row.reset();
    if (!cached || !next)
        return Decision::Unknown;
    m_nextIsClockIn = *next;
    m_decidedRecordId = 0;
    m_offline = true;
    m_cached = std::move(cached);
    return Decision::Decided;
}

StationPunch::Punch StationPunch::keep(bool clockIn, const Moment& t, bool maybeLanded)
{
    Punch p;
    p.clockIn = clockIn;
    p.maybeLanded = maybeLanded;
    p.at = t;
    if (!m_queue->enqueue(m_userId, t, clockIn, maybeLanded, &p.punchId)) {
        p.result = Result::NotKept;
        p.error = m_queue->lastError();
        return p;
    }
    p.result = Result::Queued;
    queueChanged();
    return p;
}

StationPunch::Punch StationPunch::punch(const Moment& t)
{
    if (m_offline)
        return keep(m_nextIsClockIn, t, false);
    const PunchEmployee e = employee();
    PunchLogic logic(m_db);
    logic.setServerMoment(PunchLogic::serverDecides(m_db));
    // A connection lost on the way sends the punch to the queue, when there is one.
    auto queueInstead = [&](Conflict c) { return m_queue && c == Conflict::ConnectionLost; };
    Punch p;
    p.clockIn = m_nextIsClockIn;
    if (m_nextIsClockIn) {
        PunchLogic::ClockInDecision d;
        // The schedule and earlier records decide the punch: a read that failed would decide it
        // wrongly, so it is asked again or the punch is given up.
        for (;;) {
            const quint64 failures = m_db.failureCount();
            const quint64 losses = m_db.connectionLosses();
            attempt([&] { d = logic.decideClockIn(e, t.local); });
            if (m_db.failureCount() == failures)
                break;
            const Conflict c =
                m_db.connectionLosses() != losses ? Conflict::ConnectionLost : Conflict::Other;
            if (queueInstead(c)) {
                // The schedule is checked when the punch is forwarded.
                noteLoss();
                m_offline = true;
                return keep(true, t, false);
            }
            if (!askRetry(guardedMessage(c, false)))
                return p;
        }
        if (!d.allowed) {
            p.result = Result::NotAllowed;
            return p;
        }
        PunchLogic::Outcome o;
        while (retryable(o = attempt([&] { return logic.clockIn(m_userId, t, d.tardy); }))) {
            if (queueInstead(punchConflict(o, true))) {
                noteLoss();
                return keep(true, t, true);
            }
            if (!askRetry(guardedMessage(punchConflict(o, true), false)))
                return p; // nothing written, the employee stays chosen
        }
        if (o == PunchLogic::Outcome::Written) {
            p.at = logic.writtenMoment();
            noteOpenState(p.at.local);
            p.result = Result::Written;
        } else {
            p.result = Result::AlreadyIn;
        }
        return p;
    }
    PunchLogic::Outcome o;
    // Each try reads the employee's state again and writes only to the record decided on.
    while (retryable(
        o = attempt([&] { return logic.clockOut(e, t, p.clockOut, m_decidedRecordId); }))) {
        if (queueInstead(punchConflict(o, false))) {
            noteLoss();
            return keep(false, t, true);
        }
        if (!askRetry(guardedMessage(punchConflict(o, false), false)))
            return p;
    }
    switch (o) {
    case PunchLogic::Outcome::Written:
        noteOpenState(std::nullopt);
        p.at = logic.writtenMoment();
        p.result = Result::Written;
        p.recordId = m_decidedRecordId;
        break;
    case PunchLogic::Outcome::PunchAgain:
        p.result = Result::PunchAgain;
        break;
    default:
        p.result = Result::AlreadyOut;
        break;
    }
    return p;
}
