#include "Soak.h"

#include "Clock.h"
#include "Database.h"
#include "MessagePrompter.h"
#include "OfflineForwarder.h"
#include "OfflineQueue.h"
#include "StationPunch.h"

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

// As an employee at the station: Retry while the database is away, then give up.
constexpr int kTries = 120;

// The employee in front of the station: answers the station's Retry / Cancel with Retry after a
// pause, up to kTries times a punch.
class PatientEmployee : public MessagePrompter
{
public:
    PatientEmployee() { MessagePrompter::setInstance(this); }
    ~PatientEmployee() override { MessagePrompter::setInstance(nullptr); }
    PatientEmployee(const PatientEmployee&) = delete;
    PatientEmployee& operator=(const PatientEmployee&) = delete;

    void nextPunch() { m_retries = 0; }
    int showMessage(const QString&, const QString&, int style, QObject*, int) override
    {
        if (style != kRetryCancel)
            return kAnswerNone;
        if (++m_retries > kTries)
            return kAnswerSecond;
        QThread::msleep(50);
        return kAnswerFirst;
    }

private:
    int m_retries = 0;
};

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

// A station, with its queue file or without one, punching through the station's own punch
// class: queued punches go to the server before it is asked about anyone; while it cannot be
// reached, or some of the employee's punches still wait, the queue decides and keeps the punch.
class Station
{
public:
    // The soak's own timeline is the site's clock, the server's included: every punch is
    // written at the moment the worker gives it, so the checker can find it again.
    Station(Database& db, OfflineQueue* queue) : m_punch(db, queue)
    {
        Clock::setInstance(&m_clock);
    }
    ~Station() { Clock::setInstance(nullptr); }
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Sends what is queued; true when nothing is left.
    bool catchUp() { return m_punch.catchUp(); }

    void punch(const QString& userId, qint64 startMs)
    {
        m_employee.nextPunch();
        switch (m_punch.decide(userId)) {
        case StationPunch::Decision::Decided:
            break;
        case StationPunch::Decision::Unknown:
            say(QStringLiteral("REFUSED unknown %1").arg(userId));
            return;
        case StationPunch::Decision::Cancelled:
            say(QStringLiteral("REFUSED unreadable %1").arg(userId));
            return;
        }
        const DateTime t = punchTime(startMs);
        m_clock.set(t);
        const StationPunch::Punch p = m_punch.punch(t);
        switch (p.result) {
        case StationPunch::Result::Written:
            if (p.clockIn)
                say(QStringLiteral("IN %1 %2").arg(userId, timeWord(t)));
            else
                say(QStringLiteral("OUT %1 %2 %3 %4")
                        .arg(p.recordId)
                        .arg(userId, timeWord(t))
                        .arg(p.clockOut.minutes));
            break;
        case StationPunch::Result::Queued:
            say(QStringLiteral("QUEUED %1 %2 %3 %4%5")
                    .arg(p.punchId, userId, timeWord(t),
                         p.clockIn ? QStringLiteral("in") : QStringLiteral("out"),
                         p.maybeLanded ? QStringLiteral(" unanswered") : QString()));
            break;
        case StationPunch::Result::NotKept:
            std::fprintf(stderr, "soak worker: %s\n", qPrintable(p.error));
            say(QStringLiteral("REFUSED unkept %1").arg(userId));
            break;
        default:
            say(QStringLiteral("REFUSED %1 %2").arg(int(p.result)).arg(userId));
            break;
        }
    }

private:
    PatientEmployee m_employee;
    SettableClock m_clock;
    StationPunch m_punch;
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
    Station station(*db, nullptr);
    for (int n = 0; n < punches; ++n)
        station.punch(QString::number(900 + int(random.bounded(employees))), startMs);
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
    Station station(*db, queue.get());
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
