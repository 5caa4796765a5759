#include "Soak.h"

#include "Database.h"
#include "OfflineForwarder.h"
#include "OfflineQueue.h"
#include "PunchLogic.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>

namespace soak {

DateTime punchTime(qint64 startMs)
{
    const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - startMs;
    return DateTime::fromDate(2030, 1, 1, 0, 0, 0).addSecs(elapsed);
}

QString timeWord(const DateTime& t)
{
    return t.toDbString().replace(QLatin1Char(' '), QLatin1Char('T'));
}

namespace {
void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

bool retryable(PunchLogic::Outcome o)
{
    return o == PunchLogic::Outcome::Locked || o == PunchLogic::Outcome::Lost ||
           o == PunchLogic::Outcome::Failed;
}

// As an employee at the station: Retry while the database is away, then give up.
constexpr int kTries = 120;

void sayWritten(const QString& userId, const std::optional<OpenRecord>& open, const DateTime& t,
                const PunchLogic::ClockOutResult& result)
{
    if (open)
        say(QStringLiteral("OUT %1 %2 %3 %4")
                .arg(open->id)
                .arg(userId, timeWord(t))
                .arg(result.minutes));
    else
        say(QStringLiteral("IN %1 %2").arg(userId, timeWord(t)));
}

std::unique_ptr<Database> openDatabase(const QString& location)
{
    OpenOptions options;
    options.password = qEnvironmentVariable(kPasswordVariable);
    options.answerTimeoutMs = 5000;
    QString error;
    auto db = Database::open(location, options, &error);
    if (!db)
        std::fprintf(stderr, "soak worker: %s\n", qPrintable(error));
    return db;
}

// A station with its queue file, deciding and punching as the station window does: punches
// queued here go to the server before it is asked about anyone; while it cannot be reached,
// or some of the employee's punches still wait, the queue decides and keeps the punch.
class Station
{
public:
    Station(Database& db, OfflineQueue& queue) : m_db(db), m_queue(queue) {}

    // Sends what is queued; true when nothing is left.
    bool catchUp()
    {
        const Database::Attempt attempt(m_db);
        return OfflineForwarder(m_db, m_queue).catchUp();
    }

    void punch(const QString& userId, qint64 startMs)
    {
        bool offline = false;
        {
            const Database::Attempt attempt(m_db);
            offline = OfflineForwarder(m_db, m_queue).queueDecides(userId);
        }
        PunchLogic logic(m_db);
        std::optional<OpenRecord> open;
        bool decided = false;
        for (int i = 0; i < kTries && !offline && !decided; ++i) {
            const Database::Attempt attempt(m_db);
            decided = logic.readOpenRecord(userId, open);
            if (!decided && m_db.lastConflict() == Conflict::ConnectionLost)
                offline = true;
            else if (!decided)
                QThread::msleep(50);
        }
        if (offline) {
            const std::optional<bool> next = m_queue.nextIsClockIn(userId);
            if (next)
                keep(userId, punchTime(startMs), *next, false);
            else
                say(QStringLiteral("REFUSED unknown %1").arg(userId));
            return;
        }
        if (!decided) {
            say(QStringLiteral("REFUSED unreadable %1").arg(userId));
            return;
        }
        m_queue.noteOpenState(userId, open ? std::optional<DateTime>(open->timeIn) : std::nullopt);

        PunchEmployee e;
        e.userId = userId;
        e.lunchPunchOut = false;
        const DateTime t = punchTime(startMs);
        PunchLogic::ClockOutResult result;
        PunchLogic::Outcome o = PunchLogic::Outcome::Failed;
        for (int i = 0; i < kTries; ++i) {
            {
                const Database::Attempt attempt(m_db);
                o = open ? logic.clockOut(e, t, result, open->id) : logic.clockIn(userId, t, false);
            }
            // A lost connection sends the punch to the queue: the server may hold it already.
            if (o == PunchLogic::Outcome::Lost || !retryable(o))
                break;
            QThread::msleep(50);
        }
        if (o == PunchLogic::Outcome::Lost) {
            keep(userId, t, !open, true);
        } else if (o == PunchLogic::Outcome::Written) {
            m_queue.noteOpenState(userId, open ? std::nullopt : std::optional<DateTime>(t));
            sayWritten(userId, open, t, result);
        } else {
            say(QStringLiteral("REFUSED %1 %2").arg(int(o)).arg(userId));
        }
    }

private:
    void keep(const QString& userId, const DateTime& t, bool clockIn, bool unanswered)
    {
        QString id;
        if (!m_queue.enqueue(userId, t, clockIn, unanswered, &id)) {
            std::fprintf(stderr, "soak worker: %s\n", qPrintable(m_queue.lastError()));
            say(QStringLiteral("REFUSED unkept %1").arg(userId));
            return;
        }
        say(QStringLiteral("QUEUED %1 %2 %3 %4%5")
                .arg(id, userId, timeWord(t),
                     clockIn ? QStringLiteral("in") : QStringLiteral("out"),
                     unanswered ? QStringLiteral(" unanswered") : QString()));
    }

    Database& m_db;
    OfflineQueue& m_queue;
};
} // namespace

// args: location startMs punches employees seed
int runWorker(const QStringList& args)
{
    if (args.size() < 5) {
        std::fputs("usage: soak worker LOCATION START-MS PUNCHES EMPLOYEES SEED\n", stderr);
        return 2;
    }
    const QString location = args[0];
    const qint64 startMs = args[1].toLongLong();
    const int punches = args[2].toInt();
    const int employees = qMax(1, args[3].toInt());
    QRandomGenerator random(args[4].toUInt());

    auto db = openDatabase(location);
    if (!db)
        return 1;
    PunchLogic logic(*db);
    for (int n = 0; n < punches; ++n) {
        PunchEmployee e;
        e.userId = QString::number(900 + int(random.bounded(employees)));
        e.lunchPunchOut = false;
        const DateTime t = punchTime(startMs);
        std::optional<OpenRecord> open;
        bool decided = false;
        for (int i = 0; i < kTries && !decided; ++i) {
            decided = logic.readOpenRecord(e.userId, open);
            if (!decided)
                QThread::msleep(50);
        }
        if (!decided) {
            say(QStringLiteral("REFUSED unreadable %1").arg(e.userId));
            continue;
        }
        PunchLogic::Outcome o = PunchLogic::Outcome::Failed;
        PunchLogic::ClockOutResult result;
        for (int i = 0; i < kTries; ++i) {
            o = open ? logic.clockOut(e, t, result, open->id) : logic.clockIn(e.userId, t, false);
            if (!retryable(o))
                break;
            QThread::msleep(50);
        }
        if (o != PunchLogic::Outcome::Written)
            say(QStringLiteral("REFUSED %1 %2").arg(int(o)).arg(e.userId));
        else
            sayWritten(e.userId, open, t, result);
    }
    return 0;
}

// args: location queue-file station start-ms until-ms employees seed pause-ms drain-ms
int runOfflineWorker(const QStringList& args)
{
    if (args.size() < 9) {
        std::fputs("usage: soak offline-worker LOCATION QUEUE-FILE STATION START-MS UNTIL-MS "
                   "EMPLOYEES SEED PAUSE-MS DRAIN-MS\n",
                   stderr);
        return 2;
    }
    const qint64 startMs = args[3].toLongLong();
    const qint64 untilMs = args[4].toLongLong();
    const int employees = qMax(1, args[5].toInt());
    QRandomGenerator random(args[6].toUInt());
    const int pauseMs = args[7].toInt();
    auto db = openDatabase(args[0]);
    if (!db)
        return 1;
    QString error;
    std::unique_ptr<OfflineQueue> queue = OfflineQueue::open(args[1], &error);
    if (!queue) {
        std::fprintf(stderr, "soak worker: %s\n", qPrintable(error));
        return 1;
    }
    queue->setStationName(args[2]);
    Station station(*db, *queue);
    // As the station starts: what an earlier run of it kept is sent, and the cache is taken.
    station.catchUp();
    while (QDateTime::currentMSecsSinceEpoch() < untilMs) {
        station.punch(QString::number(900 + int(random.bounded(employees))), startMs);
        QThread::msleep(ulong(pauseMs));
    }
    // Before the station goes, what it kept reaches the server, or the wait ends.
    const QDeadlineTimer drain(args[8].toInt());
    while (!station.catchUp() && !drain.hasExpired())
        QThread::msleep(100);
    return 0;
}

} // namespace soak
