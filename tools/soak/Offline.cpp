// The offline phase: stations keep punching into queue files of their own while their server is
// stopped, one of them is killed meanwhile and started again on its file, and every punch kept
// must reach the server once the server is back.
#include "Soak.h"

#include "OfflineQueue.h"
#include "PrivateServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

namespace soak {

namespace {

// Between punches: about forty a second at each station.
constexpr int kPauseMs = 20;
// The longest a station waits at the end for its server to take what it kept.
constexpr int kDrainMs = 30000;

// Waits while the stations punch, reading their output meanwhile: a station whose output
// nobody reads stops at a full pipe.
void waitReading(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

Tally offlinePhase(PrivateServer& server, int stations, int employees, int offlineMs)
{
    Tally t;
    t.engine = QStringLiteral("postgresql");
    t.phase = QStringLiteral("offline");
    t.hasOffline = true;
    const Run run{server.address(), server.password()};
    QTemporaryDir folder;
    // The records of the phases before are not this one's.
    if (!folder.isValid() || !server.runAsAdmin(QStringLiteral("DELETE FROM HoursWorked"))) {
        t.integrity = folder.isValid() ? server.error() : folder.errorString();
        return t;
    }
    const int beforeMs = qMax(1500, offlineMs / 2);
    const int afterMs = qMax(2000, offlineMs / 2);
    const qint64 startMs = QDateTime::currentMSecsSinceEpoch();
    // Stopping and starting the server take their time too: the stations go on a little longer.
    const qint64 untilMs = startMs + beforeMs + offlineMs + afterMs + 1000;
    auto queueFile = [&](int i) {
        return folder.filePath(QStringLiteral("station-%1.zmq").arg(i));
    };

    QObject owner;
    auto start = [&](int i) {
        auto* p = new QProcess(&owner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kPasswordVariable), run.password);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("offline-worker"), run.location, queueFile(i),
                  QStringLiteral("soak-%1").arg(i), QString::number(startMs),
                  QString::number(untilMs), QString::number(employees),
                  QString::number(QRandomGenerator::global()->generate()),
                  QString::number(kPauseMs), QString::number(kDrainMs)});
        return p;
    };
    QList<QProcess*> workers;
    stations = qMax(1, stations);
    for (int i = 0; i < stations; ++i)
        workers << start(i);

    Acks acks;
    waitReading(beforeMs);
    if (!server.stop())
        t.integrity = server.error();
    waitReading(offlineMs / 2);
    // A station killed while punches wait in its queue file.
    QProcess* victim = workers.first();
    victim->kill(); // SIGKILL
    victim->waitForFinished(-1);
    acks.read(victim->readAllStandardOutput());
    ++t.attempted; // the punch cut off by the kill
    ++t.offline.killed;
    if (std::unique_ptr<OfflineQueue> left = OfflineQueue::open(queueFile(0)))
        t.offline.killedKept += left->count();
    waitReading(offlineMs - offlineMs / 2);
    if (!server.startAgain())
        t.integrity = server.error();
    // A station starts only with its server there: the killed one comes back on the same file.
    workers.first() = start(0);

    for (QProcess* p : std::as_const(workers)) {
        p->waitForFinished(-1);
        acks.read(p->readAllStandardOutput());
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            t.integrity = QStringLiteral("a station failed (exit %1)").arg(p->exitCode());
    }
    for (int i = 0; i < stations; ++i) {
        QString error;
        std::unique_ptr<OfflineQueue> queue = OfflineQueue::open(queueFile(i), &error);
        if (!queue)
            t.integrity = error;
        else
            t.offline.left += queue->count();
    }
    t.attempted += acks.lines;
    t.acknowledged = acks.lines - acks.refused;
    t.refused = acks.refused;
    check(run, acks, t);
    return t;
}

} // namespace soak
