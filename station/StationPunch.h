#pragma once

#include "OfflineQueue.h"
#include "PunchLogic.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QObject;
class RecordSet;

// One employee's punch at a station, from the completed ID to the record written or kept, with
// no window: punches queued here reach the server before it is asked about anyone; the
// employee's row and open record are read now; a clock-in is decided on the schedule (allowed,
// tardy) and written, a clock-out written to the record decided on. While the server cannot be
// reached the station's queue file, when it has one, decides and keeps the punch. Any other
// failed read or write asks Retry / Cancel through the message prompter. The window verifies
// the employee and announces the outcome; the reliability suite and the benchmark punch through
// this same class.
class StationPunch
{
public:
    explicit StationPunch(Database& db, OfflineQueue* queue = nullptr, QObject* owner = nullptr);
    ~StationPunch();
    StationPunch(const StationPunch&) = delete;
    StationPunch& operator=(const StationPunch&) = delete;

    // Where punches go while the server cannot be reached (not owned; none: the punch waits for
    // the user's Retry).
    void setQueue(OfflineQueue* queue) { m_queue = queue; }
    OfflineQueue* queue() const { return m_queue; }
    // Called with true before each attempt at the database and with false after it, so a wait
    // cursor is gone before any question shows.
    void setBusyIndicator(std::function<void(bool busy)> busy) { m_busy = std::move(busy); }
    // Called whenever the queue file may have changed (sent, decided from, added to).
    void setQueueWatcher(std::function<void()> watcher) { m_queueChanged = std::move(watcher); }

    // Sends what is queued here and refreshes the cache once nothing is; true when nothing is
    // left queued (or there is no queue).
    bool catchUp();
    // When set, the queue is sent by someone else on a connection of their own (the station's
    // refresh thread): a decision only asks for that and never waits for the server to take
    // the queue.
    void setCatchUpElsewhere(std::function<void()> request)
    {
        m_catchUpElsewhere = std::move(request);
    }

    // Once the server failed to answer, a station with a queue file keeps every punch there at
    // once, without asking the server again, until told that it answers (a probe on another
    // connection); the watcher hears each change.
    bool serverAway() const { return m_serverAway; }
    void setServerAway(bool away);
    void setServerAwayWatcher(std::function<void(bool away)> watcher)
    {
        m_awayChanged = std::move(watcher);
    }

    enum class Decision
    {
        Decided,
        Unknown,   // the server cannot be reached and the queue file does not know the employee
        Cancelled, // a read failed and the user cancelled: nothing decided
    };
    // Decides the employee's next punch (clock-in or clock-out) as the database, or the queue
    // file, holds their state now.
    Decision decide(const QString& userId);
    // Forgets the decided employee.
    void clear();

    bool hasEmployee() const;
    QString userId() const { return m_userId; }
    bool nextIsClockIn() const { return m_nextIsClockIn; }
    // The queue file decided the punch: it goes there too.
    bool decidedOffline() const { return m_offline; }
    // The employee's whole row on the server; null when the queue file decided.
    const RecordSet* row() const { return m_row.get(); }
    // The employee as the queue file knows them, when it decided.
    const std::optional<CachedEmployee>& cached() const { return m_cached; }
    PunchEmployee employee() const;

    enum class Result
    {
        Written,
        NotAllowed, // the schedule does not allow this clock-in now
        AlreadyIn,  // another station clocked the employee in meanwhile
        AlreadyOut, // another station completed the open record meanwhile
        PunchAgain, // the employee's records changed since the decision
        Queued,     // kept in the queue file for the server
        NotKept,    // the queue file could not keep it either
        Cancelled,  // a read or write failed and the user cancelled: nothing written
    };
    struct Punch
    {
        Result result = Result::Cancelled;
        bool clockIn = true;
        qint64 recordId = 0; // a clock-out: the record it completed
        PunchLogic::ClockOutResult clockOut;
        QString punchId;          // Queued: the ID the station gave the punch
        bool maybeLanded = false; // Queued: the server may hold it already
        QString error;            // NotKept: why
        Moment at;                // Written: the moment the record holds
    };
    // Writes the decided punch at t, the station's moment. Online at a server site the server's
    // clock gives the moment written (Punch::at).
    Punch punch(const Moment& t);
    // The same at a wall-clock time of the site (the earlier one where an hour repeats).
    Punch punch(const DateTime& t) { return punch(site::momentOf(t)); }

private:
    Decision decideFromQueue();
    bool askRetry(const QString& message);
    Punch keep(bool clockIn, const Moment& t, bool maybeLanded);
    void noteOpenState(const std::optional<DateTime>& openSince);
    void queueChanged();
    // Notes a lost connection as the server being away (with a queue file only).
    void noteLoss();
    template <typename F> auto attempt(F&& work);

    Database& m_db;
    OfflineQueue* m_queue = nullptr;
    QObject* m_owner = nullptr;
    std::function<void(bool)> m_busy;
    std::function<void()> m_queueChanged;
    std::function<void()> m_catchUpElsewhere;
    std::function<void(bool)> m_awayChanged;
    bool m_serverAway = false;

    QString m_userId;
    bool m_nextIsClockIn = true;
    bool m_offline = false;
    qint64 m_decidedRecordId = 0; // the open record the clock-out was decided on (0: none)
    std::unique_ptr<RecordSet> m_row;
    std::optional<CachedEmployee> m_cached;
};
