#pragma once

#include <QString>
#include <QVariant>

class Database;
class OfflineQueue;
struct PunchEmployee;
struct QueuedPunch;

// Sends the punches a station queued while its server was away, oldest first, each in a
// transaction of its own, and removes one from the queue only once the server has committed
// it. A punch carries the ID the station gave it, stored with the record, so a punch whose
// commit went unanswered, or whose removal from the queue was lost, is recognised and never
// written twice. A punch that no longer fits the employee's records on the server (another
// station clocked them meanwhile) is stored all the same, unpaid and marked for review.
class OfflineForwarder
{
public:
    OfflineForwarder(Database& server, OfflineQueue& queue) : m_db(server), m_queue(queue) {}

    struct Counts
    {
        int written = 0; // forwarded as ordinary punches
        int flagged = 0; // forwarded, and marked for review
        int known = 0;   // found already on the server
    };

    // Forwards until the queue is empty (true) or a punch cannot be written now (false: that
    // punch and the ones after it stay queued, in order).
    bool forward();
    // Writes this station's queue count to the server, for the operators.
    bool reportStatus();
    // What a station does whenever its server may be back: forwards the queue, takes a fresh
    // cache once the queue is empty (only then: a punch still queued would count twice) and
    // reports its queue count. True when nothing is left queued.
    bool catchUp();
    // Before the server is asked about an employee: catches up when punches wait here, and
    // says whether this employee's punch must be decided from the queue instead (the server
    // still cannot be reached, or some of the employee's punches still wait).
    bool queueDecides(const QString& userId);

    Counts counts() const { return m_counts; }
    QString lastErrorText() const { return m_error; }

private:
    bool failed(); // notes the server's error; false
    bool readEmployee(const QString& userId, PunchEmployee& e, bool& known);
    bool forwardOne(const QueuedPunch& p);
    bool alreadyStored(const QueuedPunch& p, bool& stored);
    bool exists(const QString& sql, const QVariantList& binds, bool& found);
    bool storeForReview(const QueuedPunch& p);
    bool forwardClockIn(const QueuedPunch& p);
    bool forwardClockOut(const QueuedPunch& p);

    Database& m_db;
    OfflineQueue& m_queue;
    Counts m_counts;
    QString m_error;
};
