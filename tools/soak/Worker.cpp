#include "Soak.h"

#include "Database.h"
#include "PunchLogic.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>

namespace soak {

DateTime punchTime(qint64 startMs)
{
    const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - startMs;
    return DateTime::fromDate(2030, 1, 1, 0, 0, 0).addSecs(elapsed);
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

    OpenOptions options;
    options.password = qEnvironmentVariable(kPasswordVariable);
    options.answerTimeoutMs = 5000;
    QString error;
    auto db = Database::open(location, options, &error);
    if (!db) {
        std::fprintf(stderr, "soak worker: %s\n", qPrintable(error));
        return 1;
    }
    PunchLogic logic(*db);
    // As an employee at the station: Retry while the database is away, then give up.
    constexpr int kTries = 120;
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
        else if (open)
            say(QStringLiteral("OUT %1 %2 %3 %4")
                    .arg(open->id)
                    .arg(e.userId, t.toDbString().replace(QLatin1Char(' '), QLatin1Char('T')))
                    .arg(result.minutes));
        else
            say(QStringLiteral("IN %1 %2")
                    .arg(e.userId, t.toDbString().replace(QLatin1Char(' '), QLatin1Char('T'))));
    }
    return 0;
}

} // namespace soak
