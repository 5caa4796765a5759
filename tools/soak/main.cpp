// soak: the reliability suite. Station processes punch at once through the station's own punch
// code, are killed at random, meet a server that restarts, keep punching into their queue files
// while it is stopped, and bad files are offered as databases; then the database is checked
// against what each process acknowledged.
#include "Soak.h"

#include "Database.h"
#include "PrivateServer.h"
#include "TestSupport.h"
#include "Workplace.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>
#include <memory>

using namespace soak;

namespace {

// The option defaults in main() repeat these numbers as text, and main() overwrites every field
// from the parser. A new default belongs in both places, or only the one in the option takes
// effect.
struct Settings
{
    int processes = 16;
    int punches = 10000;
    int employees = 8;
    int kills = 100;
    // In milliseconds, though the option is given in seconds.
    int offlineMs = 30000;
};

// Gives an empty database its settings and employees 900, 901 and so on, one for each of the
// employees asked for. The workers draw their user IDs from the same range (900 plus a random
// number below the count), so a different first number here would have their punches refused as
// unknown. On failure the reason is in error, from the opening or from the call that failed.
bool seed(const Run& run, int employees, QString* error)
{
    OpenOptions o;
    o.password = run.password;
    auto db = Database::open(run.location, o, error);
    if (!db)
        return false;
    bool ok = workplace::setConfig(*db, 3, 0, 5);
    // The loop ends at the first failure, so the error text read below is still the one of the
    // call that failed.
    for (int i = 0; ok && i < employees; ++i)
        ok = workplace::addClockEmployee(*db, QString::number(900 + i),
                                         QStringLiteral("Soak %1").arg(i), false);
    if (!ok)
        *error = db->lastErrorText();
    return ok;
}

// Starts this same program again with "worker" as its first word, which main() hands to
// runWorker(). The process belongs to parent and goes with it, so parent must live until the
// output has been read.
QProcess* startWorker(const Run& run, qint64 startMs, int punches, int employees, QObject* parent)
{
    auto* p = new QProcess(parent);
    // The environment set on a process replaces the inherited one, so the password is added to a
    // copy of the suite's own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kPasswordVariable), run.password);
    p->setProcessEnvironment(env);
    // Errors of a worker go straight to the suite's error output. Standard output stays apart,
    // because Acks reads it line by line.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // runWorker() reads these by position: location, start, punches, employees, seed. Each process
    // gets a seed of its own, so that they do not all draw the same employees in the same order.
    p->start(QCoreApplication::applicationFilePath(),
             {QStringLiteral("worker"), run.location, QString::number(startMs),
              QString::number(punches), QString::number(employees),
              QString::number(QRandomGenerator::global()->generate())});
    return p;
}

// N processes at once, then the check; restart (when given) is run while they punch.
Tally concurrency(const Run& run, const QString& engine, const QString& phase, const Settings& s,
                  const std::function<void()>& whilePunching = {})
{
    Tally t;
    t.engine = engine;
    t.phase = phase;
    QObject owner;
    // One start for all workers: punchTime() counts from it, a second for each millisecond. A
    // punch 2500 ms after it is at 00:41:40 on the first day in every process, which keeps their
    // punches in their real order.
    const qint64 startMs = QDateTime::currentMSecsSinceEpoch();
    QList<QProcess*> workers;
    for (int i = 0; i < s.processes; ++i)
        workers << startWorker(run, startMs, s.punches, s.employees, &owner);
    if (whilePunching)
        whilePunching();
    Acks acks;
    for (QProcess* p : std::as_const(workers)) {
        // Waits without a limit. The check further down needs the output of every worker and a
        // database nobody writes to any more.
        p->waitForFinished(-1);
        acks.read(p->readAllStandardOutput());
        if (p->exitCode() != 0)
            t.integrity = QStringLiteral("a worker failed (exit %1)").arg(p->exitCode());
    }
    // With the defaults 16 x 10000 = 160000. The lines read include the refusals, so 160000 lines
    // with 12 refused leave 159988 acknowledged.
    t.attempted = s.processes * s.punches;
    t.acknowledged = acks.lines - acks.refused;
    t.refused = acks.refused;
    check(run, acks, t);
    return t;
}

// Kills one worker a round, while another punches on the same database. The database and the
// acknowledgements both grow from round to round, so each check covers all punches so far, not
// just those of its round.
Tally crash(const Run& run, const QString& engine, const Settings& s)
{
    Tally t;
    t.engine = engine;
    t.phase = QStringLiteral("crash");
    Acks acks;
    // Taken once, before the rounds. Taken anew in each, the made-up calendar would go back to its
    // first day and later punches would fall among the earlier ones.
    const qint64 startMs = QDateTime::currentMSecsSinceEpoch();
    for (int k = 0; k < s.kills; ++k) {
        // Made anew in each round, so both processes are deleted when it ends.
        QObject owner;
        // Two punch at once; one of them dies at a random moment.
        QProcess* victim = startWorker(run, startMs, 1000000, s.employees, &owner);
        // Twenty punches, so this one ends by itself; the victim has a million, far more than it
        // can make before it is killed.
        QProcess* other = startWorker(run, startMs, 20, s.employees, &owner);
        victim->waitForStarted();
        // From 100 to 499 ms, counted from the moment the victim runs, so that the kill can fall
        // at any step of its work.
        QThread::msleep(100 + QRandomGenerator::global()->bounded(400));
        victim->kill(); // SIGKILL
        victim->waitForFinished(-1);
        other->waitForFinished(-1);
        const int before = acks.lines;
        // What the victim flushed before it died is still in the pipe. It flushes each line before
        // the next punch, so at most one punch can be saved without a line here.
        acks.read(victim->readAllStandardOutput());
        acks.read(other->readAllStandardOutput());
        // If the victim left 37 lines and the other 20, the round adds 37 + 20 + 1 = 58.
        t.attempted += acks.lines - before + 1; // the punch cut off by the kill
        // Only the integrity text is taken from a round's check. Its counts cover every round so
        // far, and adding them up would count one lost punch again in each later round; the check
        // after the loop gives the final ones.
        Tally step;
        check(run, acks, step);
        if (step.integrity != QLatin1String("ok"))
            t.integrity = step.integrity;
    }
    t.acknowledged = acks.lines - acks.refused;
    t.refused = acks.refused;
    check(run, acks, t);
    return t;
}

// The integrity text goes in last: it may be an error message of any length, and a percent sign in
// it is then not taken for a place to fill.
QString row(const Tally& t)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
        .arg(t.engine.leftJustified(10), t.phase.leftJustified(14))
        .arg(t.attempted, 9)
        .arg(t.acknowledged, 12)
        .arg(t.refused, 8)
        .arg(t.lost, 5)
        .arg(t.doubled, 7)
        .arg(t.twoOpen, 8)
        .arg(t.wrongTotals, 11)
        .arg(t.integrity);
}

// Flushed at once, so that a finished phase shows while the next one runs, even when the output
// goes to a file.
void print(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The punches the stations kept while their server was away, and where they ended.
void printOfflineTable(const QList<Tally>& tallies)
{
    // The heading waits for the first tally with an offline phase; without one nothing is printed.
    // A phase that failed while preparing still gets its row, with zeros.
    bool header = false;
    for (const Tally& t : tallies) {
        if (!t.hasOffline)
            continue;
        if (!header) {
            print(QString());
            print(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11")
                      .arg(QStringLiteral("engine").leftJustified(10),
                           QStringLiteral("phase").leftJustified(14), QStringLiteral("   queued"),
                           QStringLiteral("   forwarded"), QStringLiteral(" flagged"),
                           QStringLiteral(" lost"), QStringLiteral("doubled"),
                           QStringLiteral("still queued"), QStringLiteral("overlapping"),
                           QStringLiteral("killed"), QStringLiteral("kept by killed")));
            header = true;
        }
        // The widths are the lengths of the headings above, so change the two together.
        print(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11")
                  .arg(t.engine.leftJustified(10), t.phase.leftJustified(14))
                  .arg(t.offline.queued, 9)
                  .arg(t.offline.forwarded, 12)
                  .arg(t.offline.flagged, 8)
                  .arg(t.offline.lost, 5)
                  .arg(t.offline.doubled, 7)
                  .arg(t.offline.left, 12)
                  .arg(t.offline.overlapping, 11)
                  .arg(t.offline.killed, 6)
                  .arg(t.offline.killedKept, 14));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Before the parser, because the suite starts itself as its workers: without these two
    // branches each child would run the whole suite and start children of its own. mid(2) drops
    // the program and the mode word, so that args[0] is the location.
    if (args.size() > 1 && args[1] == QLatin1String("worker"))
        return runWorker(args.mid(2));
    if (args.size() > 1 && args[1] == QLatin1String("offline-worker"))
        return runOfflineWorker(args.mid(2));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Reliability suite: concurrent station processes, random kills, a "
                       "restarting server, stations punching offline while it is stopped, and bad "
                       "files, checked against every acknowledged punch. PostgreSQL runs when "
                       "ZELMORA_TEST_PG names a server (its "
                       "password in ZELMORA_TEST_PG_PASSWORD)."));
    parser.addHelpOption();
    QCommandLineOption processes(QStringLiteral("processes"),
                                 QStringLiteral("Station processes at once (16)."),
                                 QStringLiteral("n"), QStringLiteral("16"));
    QCommandLineOption punches(QStringLiteral("punches"),
                               QStringLiteral("Punches per process (10000)."), QStringLiteral("m"),
                               QStringLiteral("10000"));
    QCommandLineOption employees(QStringLiteral("employees"),
                                 QStringLiteral("Employees they fight over (8)."),
                                 QStringLiteral("e"), QStringLiteral("8"));
    QCommandLineOption kills(QStringLiteral("kills"),
                             QStringLiteral("Processes killed in the crash phase (100)."),
                             QStringLiteral("k"), QStringLiteral("100"));
    QCommandLineOption shortRun(QStringLiteral("short"),
                                QStringLiteral("A run of a minute or less: 4 x 100 punches, "
                                               "5 kills, 3 seconds offline."));
    QCommandLineOption restart(QStringLiteral("server-restart"),
                               QStringLiteral("Also punch through restarts of a private "
                                              "PostgreSQL cluster, and offline while it is "
                                              "stopped."));
    QCommandLineOption offline(QStringLiteral("offline-seconds"),
                               QStringLiteral("How long the server is stopped in the offline "
                                              "phase (30)."),
                               QStringLiteral("s"), QStringLiteral("30"));
    QCommandLineOption engine(QStringLiteral("engine"),
                              QStringLiteral("sqlite, postgresql or both (default: every one "
                                             "configured)."),
                              QStringLiteral("engine"));
    parser.addOptions({processes, punches, employees, kills, shortRun, restart, offline, engine});
    parser.process(app);

    Settings s;
    s.processes = parser.value(processes).toInt();
    s.punches = parser.value(punches).toInt();
    s.employees = parser.value(employees).toInt();
    s.kills = parser.value(kills).toInt();
    s.offlineMs = parser.value(offline).toInt() * 1000;
    // Replaces only what was not given; isSet() is false for an option that merely has its
    // default. With --short --kills 20 the run has 4 processes, 100 punches, 20 kills, 3 employees
    // and 3 seconds offline.
    if (parser.isSet(shortRun)) {
        s.processes = parser.isSet(processes) ? s.processes : 4;
        s.punches = parser.isSet(punches) ? s.punches : 100;
        s.kills = parser.isSet(kills) ? s.kills : 5;
        s.employees = parser.isSet(employees) ? s.employees : 3;
        s.offlineMs = parser.isSet(offline) ? s.offlineMs : 3000;
    }
    QStringList engines = ScratchDatabase::engines();
    // "both" leaves the list as it is, the same as leaving the option out.
    if (parser.isSet(engine) && parser.value(engine) != QLatin1String("both"))
        engines = QStringList{parser.value(engine)};
    if (engines.contains(QStringLiteral("postgresql")) && !ScratchDatabase::postgresConfigured()) {
        std::fputs("soak: PostgreSQL asked for, but ZELMORA_TEST_PG is not set\n", stderr);
        return 2;
    }

    bool passed = true;
    QList<Tally> tallies;
    QElapsedTimer clock;
    clock.start();
    for (const QString& e : std::as_const(engines)) {
        for (const QString& phase : {QStringLiteral("concurrency"), QStringLiteral("crash")}) {
            // A new database for each phase, since check() compares what is in it with the
            // acknowledgements of that phase alone.
            ScratchDatabase scratch(e);
            QString error;
            const Run run{scratch.location(),
                          scratch.isPostgres() ? ScratchDatabase::serverPassword() : QString()};
            // seed() runs only when the scratch database is there, so the message takes its reason
            // from whichever of the two failed.
            if (!scratch.ok() || !seed(run, s.employees, &error)) {
                std::fprintf(stderr, "soak: cannot prepare %s: %s\n", qPrintable(e),
                             qPrintable(scratch.ok() ? error : scratch.error()));
                return 1;
            }
            tallies << (phase == QLatin1String("crash") ? crash(run, e, s)
                                                        : concurrency(run, e, phase, s));
            print(row(tallies.last()));
        }
    }
    // Runs whatever --engine says, on a cluster of its own. Without the server programs it is
    // skipped, and that does not fail the suite.
    if (parser.isSet(restart)) {
        PrivateServer server;
        QString error;
        if (PrivateServer::binFolder().isEmpty()) {
            print(QStringLiteral("server restart: skipped, no PostgreSQL server programs"));
        } else if (!server.start()) {
            std::fprintf(stderr, "soak: private cluster: %s\n", qPrintable(server.error()));
            return 1;
        } else {
            const Run run{server.address(), server.password()};
            if (!seed(run, s.employees, &error)) {
                std::fprintf(stderr, "soak: %s\n", qPrintable(error));
                return 1;
            }
            // The server is away for about 1.5 seconds after the stop. A worker retries a punch up
            // to 120 times with 50 ms between, at least 6 seconds, so a much longer stop would
            // turn waiting punches into refusals.
            Tally t = concurrency(run, QStringLiteral("postgresql"),
                                  QStringLiteral("server restart"), s, [&] {
                                      QThread::msleep(1000);
                                      server.restart();
                                      QThread::msleep(1000);
                                      server.stop();
                                      QThread::msleep(1500);
                                      server.startAgain();
                                  });
            tallies << t;
            print(row(t));
            // Uses the employees seeded above; it deletes only the work records of the phase
            // before. It comes last because it needs that phase's workers gone.
            tallies << offlinePhase(server, s.processes, s.employees, s.offlineMs);
            print(row(tallies.last()));
        }
    }
    print(QString());
    print(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
              .arg(QStringLiteral("engine").leftJustified(10),
                   QStringLiteral("phase").leftJustified(14), QStringLiteral("attempted"),
                   QStringLiteral("acknowledged"), QStringLiteral(" refused"),
                   QStringLiteral(" lost"), QStringLiteral("doubled"), QStringLiteral("two-open"),
                   QStringLiteral("bad totals"), QStringLiteral("integrity")));
    for (const Tally& t : std::as_const(tallies)) {
        print(row(t));
        passed = passed && t.passed();
    }
    printOfflineTable(tallies);
    print(QString());
    QStringList report;
    // The call stands first on purpose: after "passed &&" the bad files would not be tried once a
    // phase had failed.
    passed = runBadFiles(report) && passed;
    for (const QString& line : std::as_const(report))
        print(line);
    print(QStringLiteral("\n%1 in %2 s")
              .arg(passed ? "PASSED" : "FAILED")
              .arg(clock.elapsed() / 1000));
    // 1 also stands for a database or cluster that could not be prepared, and 2 for PostgreSQL
    // asked for without a server. Refused punches alone do not fail a run.
    return passed ? 0 : 1;
}
