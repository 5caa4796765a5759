// Stations that keep punching while their server is away: the punches wait in the station's own
// queue file and reach the server once it is back, in order and each exactly once; punches that
// no longer fit the server's records are kept there for review. Runs on a private cluster that
// the test stops and starts: the shared test server is never stopped.
#include "Audit.h"
#include "Devices.h"
#include "Doubles.h"
#include "EmployeeNames.h"
#include "HoldingProxy.h"
#include "OfflineForwarder.h"
#include "OfflineQueue.h"
#include "PrivateServer.h"
#include "PunchLogic.h"
#include "ScriptedReader.h"
#include "StationUi.h"
#include "TemplateText.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "Workplace.h"
#include "frmZelpunch.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>

#include <sys/stat.h>

using namespace workplace;

namespace {

// Given as the answer timeout to the connections opened here. interruptedForward depends on it: an
// answer held back by the proxy has to end as a lost connection instead of blocking the test.
constexpr int kTimeoutMs = 2000;
// Set only in the environment of the child that killedWhileOffline starts. Its presence turns the
// process into the station, and its value is the path of the queue file.
const char* const kChildQueue = "ZEL_OFFLINE_CHILD_QUEUE";

// Permission bits only: the mask drops the file type. A file that cannot be examined gives -1,
// which equals no real mode, so a missing file fails the comparison with 0600.
int fileMode(const QString& path)
{
    // The word struct is needed because stat is also the name of the function called below.
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// A station killed while offline: it queues punches, says so, and waits to be killed.
[[noreturn]] void runKilledStation(const QString& path)
{
    std::unique_ptr<OfflineQueue> queue = OfflineQueue::open(path);
    const bool ok = queue &&
                    queue->enqueue(QStringLiteral("105"), site::momentOf(monday(8, 0)), true) &&
                    queue->enqueue(QStringLiteral("108"), site::momentOf(monday(8, 10)), true) &&
                    queue->enqueue(QStringLiteral("105"), site::momentOf(monday(16, 0)), false);
    QFile out;
    out.open(stdout, QIODevice::WriteOnly);
    out.write(ok ? "queued\n" : "failed\n");
    out.flush();
    for (;;)
        QThread::sleep(60);
}

} // namespace

class TestOffline : public QObject
{
    Q_OBJECT

    PrivateServer server;
    // Stands between a connection and the server so that answers can be held back. It needs the
    // server's port, so it is made only after the server has started, and stays null when the
    // tests are skipped.
    std::unique_ptr<HoldingProxy> proxy;
    RecordingBeeper beeper;
    // Holds the queue files. A second queue() call with the same name reopens the same file, which
    // is how startsWithoutServer picks up what an earlier station left.
    QTemporaryDir folder;

    // Port 0 means the server's own port; interruptedForward passes the proxy's instead. On
    // failure the reason is printed and null comes back, so callers check the result before using
    // it.
    std::unique_ptr<Database> connect(int port = 0)
    {
        OpenOptions o;
        o.password = server.password();
        o.answerTimeoutMs = kTimeoutMs;
        QString error;
        auto db = Database::open(server.address(port ? port : server.port()), o, &error);
        if (!db)
            qWarning("%s", qPrintable(error));
        return db;
    }
    // The station name set here ends up in the audit log, where later checks look for texts such
    // as "station A while".
    std::unique_ptr<OfflineQueue> queue(const QString& name)
    {
        QString error;
        auto q = OfflineQueue::open(folder.filePath(name + QStringLiteral(".zmq")), &error);
        if (!q)
            qWarning("%s", qPrintable(error));
        else
            q->setStationName(name);
        return q;
    }
    // Clock records as a fresh connection sees them: employee, in, out, total, review, paid.
    QList<QStringList> records()
    {
        // A separate connection shows only what was really committed. NULL times and totals become
        // empty strings, so an open record reads as employee, clock-in, three empty strings and
        // "paid". The order ends with the record's ID to keep equal clock-in times in a fixed
        // sequence.
        QList<QStringList> out;
        auto db = connect();
        QSqlQuery q;
        if (db && db->query(q, QStringLiteral("SELECT UserId, TimeIn, TimeOut, TotalTime, "
                                              "NeedsReview, Paid FROM HoursWorked ORDER BY "
                                              "UserId, TimeIn, HoursWorkedId"))) {
            while (q.next())
                out << QStringList{
                    q.value(0).toString(),
                    DateTime::fromVariant(q.value(1))->toDbString(),
                    q.value(2).isNull() ? QString()
                                        : DateTime::fromVariant(q.value(2))->toDbString(),
                    q.value(3).isNull() ? QString() : q.value(3).toString(),
                    q.value(4).toBool() ? QStringLiteral("review") : QString(),
                    q.value(5).toBool() ? QStringLiteral("paid") : QStringLiteral("unpaid")};
            q.finish();
        }
        return out;
    }
    // COUNT of a column skips NULLs, so this counts the punches stored with an ID, clock-ins and
    // clock-outs together. Without a connection it gives -1, which matches no expected count.
    int punchIds()
    {
        auto db = connect();
        return db ? db->scalar(QStringLiteral("SELECT COUNT(PunchInId) + COUNT(PunchOutId) FROM "
                                              "HoursWorked"))
                        .toInt()
                  : -1;
    }

    struct Station
    {
        std::unique_ptr<Database> db;
        std::unique_ptr<OfflineQueue> queue;
        std::unique_ptr<frmZelpunch> form;
    };
    Station station(const QString& name, int port = 0)
    {
        Station s;
        s.db = connect(port);
        s.queue = queue(name);
        if (!s.db || !s.queue)
            return s;
        s.form = std::make_unique<frmZelpunch>(*s.db);
        s.form->setBeepPause(0);
        s.form->setOfflineQueue(s.queue.get());
        if (s.form->FormLoad() && idle(*s.form))
            s.form->ShowStation();
        else
            s.form.reset();
        return s;
    }
    // Waits for the station's background work (catch-up, names) to end.
    static bool idle(frmZelpunch& f)
    {
        return QTest::qWaitFor([&] { return !f.refreshBusy(); }, 30000);
    }
    // The Refresh function, and its result taken.
    static bool refreshed(frmZelpunch& f)
    {
        f.RefreshNameList();
        return idle(f);
    }
    static void punch(frmZelpunch& f, const QString& id, const QString& password)
    {
        QTest::keyClicks(ui(f).txtUserId, id);
        QTest::keyClicks(ui(f).txtPassword, password);
        QTest::mouseClick(ui(f).cmdClockInOut, Qt::LeftButton);
    }
    static QStringList row(const char* id, const DateTime& in, const DateTime& out, int total,
                           bool review = false)
    {
        return {QString::fromLatin1(id),
                in.toDbString(),
                out.toDbString(),
                QString::number(total),
                review ? QStringLiteral("review") : QString(),
                review ? QStringLiteral("unpaid") : QStringLiteral("paid")};
    }

private slots:
    void initTestCase()
    {
        // This has to come before anything else: the child must not start a server of its own, and
        // runKilledStation does not return.
        if (qEnvironmentVariableIsSet(kChildQueue))
            runKilledStation(qEnvironmentVariable(kChildQueue));
        QVERIFY(folder.isValid());
        // A skip in initTestCase skips all the test functions, so none of them runs without the
        // server.
        if (PrivateServer::binFolder().isEmpty())
            QSKIP("No PostgreSQL server programs on this machine (/usr/lib/postgresql/*/bin): "
                  "the offline cases need a cluster of their own.");
        QVERIFY2(server.start(), qPrintable(server.error()));
        proxy = std::make_unique<HoldingProxy>(server.port());
        QVERIFY(proxy->port() > 0);
        auto db = connect();
        QVERIFY(db);
        fillStation(*db);
        // Two more employees who may clock in at any time.
        for (const char* id : {"108", "109"})
            QVERIFY(db->execute(QStringLiteral("INSERT INTO UserInfo (UserId, Name, Password, "
                                               "UseFingerprint, RestrictToSchedule, "
                                               "LunchPunchOut) VALUES (?, ?, ?, FALSE, FALSE, "
                                               "FALSE)"),
                                {QString::fromLatin1(id), QStringLiteral("Free %1").arg(id),
                                 cachedHash(QString::fromLatin1(id).right(1))}));
        Beeper::setInstance(&beeper);
    }
    // The recording beeper is a member of this object, so the global pointer to it is cleared
    // before the object goes away.
    void cleanupTestCase() { Beeper::setInstance(nullptr); }
    void init()
    {
        // A function that failed while answers were held back would otherwise leave the proxy
        // holding them for the next one.
        if (proxy)
            proxy->release();
        // Some functions leave the server stopped and others leave it running. When startAgain
        // gives false, a connection that succeeds is enough to show that the server is there.
        QVERIFY2(server.startAgain() || connect(), qPrintable(server.error()));
        auto db = connect();
        QVERIFY(db);
        // What the functions count starts empty each time, so one failure stays its own.
        QVERIFY(db->execute(QStringLiteral("DELETE FROM HoursWorked")));
        QVERIFY(db->execute(QStringLiteral("DELETE FROM StationStatus")));
        QVERIFY(db->execute(QStringLiteral("DELETE FROM AuditLog")));
        // Several functions name their station "A", so a file left behind would hand them the
        // punches and the cache of the function before.
        for (const QString& f : QDir(folder.path()).entryList(QDir::Files))
            QFile::remove(folder.filePath(f));
    }

    // The queue file: the user's only, WAL, and a cache of hashes and templates, never of a
    // password in clear.
    void queueFile()
    {
        auto db = connect();
        QVERIFY(db);
        QVERIFY(db->execute(QStringLiteral("INSERT INTO UserInfo (UserId, Name, Password) VALUES "
                                           "('199', 'Plain, Pat', 'secret')")));
        auto q = queue(QStringLiteral("file"));
        QVERIFY(q);
        const bool refreshed = q->refreshCache(*db);
        QVERIFY(db->execute(QStringLiteral("DELETE FROM UserInfo WHERE UserId = '199'")));
        QVERIFY2(refreshed, qPrintable(q->lastError()));
        QVERIFY(q->enqueue(QStringLiteral("105"), site::momentOf(monday(8, 0)), true));
        QCOMPARE(fileMode(q->path()), 0600);
        QCOMPARE(fileMode(q->path() + QStringLiteral("-wal")), 0600);
        QFile file(q->path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray header = file.read(20);
        QCOMPARE(int(header.at(18)), 2); // WAL
        QVERIFY(!q->employee(QStringLiteral("199"))->password.isValid() ||
                q->employee(QStringLiteral("199"))->password.isNull());
        QVERIFY(q->employee(QStringLiteral("105"))
                    ->password.toString()
                    .startsWith(QLatin1String("$argon2id$")));
        QCOMPARE(q->cachedTemplates(), 2);
        QVERIFY(!q->nextIsClockIn(QStringLiteral("999")));
        QCOMPARE(q->nextIsClockIn(QStringLiteral("105")), std::optional<bool>(false));
        QCOMPARE(q->nextIsClockIn(QStringLiteral("108")), std::optional<bool>(true));
    }

    // The cache follows the server, writing only what changed: nothing at all when nothing
    // did. On a server connection that reads row by row, too.
    void cacheFollowsTheServer_data() { addEngineRows(); }
    void cacheFollowsTheServer()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        QVERIFY(db);
        fillStation(*db);
        auto q = queue(QStringLiteral("follow"));
        QVERIFY(q);
        // The IDs in the order of the name list, so that a move within the list shows as well as a
        // missing name. A failed read gives an empty list, which fails the size check below.
        auto names = [&] {
            std::vector<EmployeeName> out;
            QStringList ids;
            if (q->names(out))
                for (const EmployeeName& n : out)
                    ids << n.userId;
            return ids;
        };
        // One text per finger from its name, its template and its reader print. Without a print
        // the text ends in a space, as in "Right Index x ".
        auto fingerTexts = [&](const char* id) {
            QStringList out;
            for (const StoredFinger& f : q->fingers(QString::fromLatin1(id)))
                out << QStringLiteral("%1 %2 %3")
                           .arg(f.fingerName, f.templateText, QString::fromLatin1(f.readerPrint));
            return out;
        };
        QVERIFY2(q->refreshCache(*db), qPrintable(q->lastError()));
        const QStringList first = names();
        QCOMPARE(first.size(), 8);
        QCOMPARE(fingerTexts("107"), (QStringList{"Right Index x ", "Left Index y "}));
        // The second refresh meets an unchanged server and must find nothing to write. The same
        // check closes the function, after the changes have been taken over.
        QVERIFY(q->refreshCache(*db));
        QCOMPARE(q->lastRefreshWrites(), 0);

        // A renamed employee moves in the list, one leaves, a finger is enrolled again in its
        // own row, another removed, and someone clocks in.
        QVERIFY(db->execute(QStringLiteral("UPDATE UserInfo SET Name = 'Zimmer, Zoe' WHERE "
                                           "UserId = '101'")));
        QVERIFY(db->execute(QStringLiteral("DELETE FROM UserInfo WHERE UserId = '106'")));
        // The row keeps its place and finger while its template and print change, so comparing
        // which rows exist would not notice it: the contents have to be compared.
        QVERIFY(db->execute(QStringLiteral("UPDATE Template SET Template = 'z', ReaderPrint = ? "
                                           "WHERE UserId = '107' AND FingerId = 7"),
                            {QByteArray("print")}));
        QVERIFY(db->execute(QStringLiteral("DELETE FROM Template WHERE UserId = '107' AND "
                                           "FingerId = 2")));
        // Checked before the clock-in below, which goes to the server and not through the queue.
        // The open time found after the refresh can then only have come from the server.
        QVERIFY(!q->employee(QStringLiteral("104"))->openSince);
        QCOMPARE(PunchLogic(*db).clockIn(QStringLiteral("104"), monday(8, 0), false),
                 PunchLogic::Outcome::Written);
        QVERIFY2(q->refreshCache(*db), qPrintable(q->lastError()));
        QVERIFY(q->lastRefreshWrites() > 0);
        // The expected list is the first one without 106 and with 101 moved to the end, since the
        // new name "Zimmer, Zoe" sorts last. The others keep their order.
        QStringList expected = first;
        expected.removeAll(QStringLiteral("106"));
        expected.removeAll(QStringLiteral("101"));
        expected << QStringLiteral("101");
        QCOMPARE(names(), expected);
        QVERIFY(!q->employee(QStringLiteral("106")));
        QCOMPARE(q->employee(QStringLiteral("101"))->name, QStringLiteral("Zimmer, Zoe"));
        QCOMPARE(fingerTexts("107"), QStringList{"Left Index z print"});
        QCOMPARE(q->cachedTemplates(), 1);
        QCOMPARE(q->employee(QStringLiteral("104"))->openSince, std::optional(monday(8, 0)));
        QVERIFY(q->refreshCache(*db));
        QCOMPARE(q->lastRefreshWrites(), 0);
    }

    // The server stops during a run of punches on two stations and starts again: every punch
    // reaches it once, in order, with the right pairs and hours.
    void serverStoppedDuringPunches()
    {
        ClockScope clock(monday(8, 0));
        Station a = station(QStringLiteral("A"));
        Station b = station(QStringLiteral("B"));
        QVERIFY(a.form && b.form);
        MessageScript script;
        punch(*a.form, QStringLiteral("105"), QStringLiteral("5"));
        punch(*b.form, QStringLiteral("108"), QStringLiteral("8"));
        QCOMPARE(script.texts(), QStringList(2, QStringLiteral("Clocked IN Successfully!")));

        QVERIFY2(server.stop(), qPrintable(server.error()));
        script.clear();
        const int beepsBefore = beeper.count;
        clock.clock.set(monday(12, 0));
        punch(*a.form, QStringLiteral("105"), QStringLiteral("5"));
        clock.clock.set(monday(12, 10));
        punch(*b.form, QStringLiteral("109"), QStringLiteral("9"));
        clock.clock.set(monday(12, 30));
        punch(*a.form, QStringLiteral("105"), QStringLiteral("5"));
        clock.clock.set(monday(16, 0));
        punch(*b.form, QStringLiteral("108"), QStringLiteral("8"));
        clock.clock.set(monday(16, 30));
        QTest::keyClicks(ui(*a.form).txtUserId, QStringLiteral("105"));
        QCOMPARE(ui(*a.form).cmdClockInOut->text(), QStringLiteral("Clock Out"));
        QTest::keyClicks(ui(*a.form).txtPassword, QStringLiteral("5"));
        QTest::mouseClick(ui(*a.form).cmdClockInOut, Qt::LeftButton);

        QCOMPARE(script.shown.size(), 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(script.shown[i].title, QStringLiteral("Recorded Offline"));
        QCOMPARE(script.shown[0].text, QStringLiteral("Clock-out recorded at this station.\rThe "
                                                      "server cannot be reached now; your punch "
                                                      "will be sent as soon as it is back."));
        QVERIFY(
            script.shown[1].text.startsWith(QLatin1String("Clock-in recorded at this station.")));
        QCOMPARE(beeper.count - beepsBefore, 5 * 2); // two per queued punch
        QCOMPARE(ui(*a.form).lblOffline->text(),
                 QStringLiteral("Offline: 3 punches waiting for the server"));
        QVERIFY(ui(*a.form).lblOffline->isVisible());
        QCOMPARE(b.queue->count(), 2);

        QVERIFY2(server.startAgain(), qPrintable(server.error()));
        QVERIFY(refreshed(*a.form));
        QVERIFY(refreshed(*b.form));
        QCOMPARE(a.queue->count(), 0);
        QCOMPARE(b.queue->count(), 0);
        QVERIFY(!ui(*a.form).lblOffline->isVisible());
        QCOMPARE(records(),
                 (QList<QStringList>{row("105", monday(8, 0), monday(12, 0), 240),
                                     row("105", monday(12, 30), monday(16, 30), 240),
                                     row("108", monday(8, 0), monday(16, 0), 480),
                                     {"109", monday(12, 10).toDbString(), "", "", "", "paid"}}));
        QCOMPARE(punchIds(), 5);
        auto db = connect();
        QCOMPARE(db->scalar(QStringLiteral("SELECT SUM(Queued) FROM StationStatus")).toInt(), 0);
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM StationStatus")).toInt(), 2);
    }

    // A fingerprint employee is checked against the finger cached at the station: the one they
    // chose, as enrolled, and the punch waits only when the finger matched.
    void fingerprintFromCache_data()
    {
        // What the reader answers when it is initialized, followed by the number of punches the
        // queue should then hold.
        QTest::addColumn<int>("readerStart");
        QTest::addColumn<int>("queued");
        QTest::newRow("matched") << int(kReaderReady) << 1;
        QTest::newRow("reader not ready") << 0 << 0;
    }
    void fingerprintFromCache()
    {
        QFETCH(int, readerStart);
        QFETCH(int, queued);
        // A pattern that can be recognized again. It goes to the server as text, from there into
        // the cache and finally to the reader, where it is compared value by value.
        QVector<qint16> values(kTemplateValues);
        for (int i = 0; i < values.size(); ++i)
            values[i] = qint16(i % 97);
        {
            // The template has to change before the station is made, because the station caches
            // what it finds then. The braces close this connection before the server is stopped.
            auto db = connect();
            QVERIFY(db);
            QVERIFY(db->execute(QStringLiteral("UPDATE Template SET Template = ? WHERE UserId = "
                                               "'107' AND FingerId = 7"),
                                {TemplateToText(values)}));
        }
        ClockScope clock(monday(8, 0));
        Station a = station(QStringLiteral("A"));
        QVERIFY(a.form);
        ScriptedReader reader;
        reader.initializationResults.enqueue(qint16(readerStart));
        reader.verifyStatuses.enqueue(2); // a match
        FingerprintReader::setInstance(&reader);
        // Takes the reader out again even when a check leaves the function early. It is declared
        // after the reader, so it runs while the reader still exists.
        struct Uninstall
        {
            ~Uninstall() { FingerprintReader::setInstance(nullptr); }
        } uninstall;
        QVERIFY2(server.stop(), qPrintable(server.error()));
        MessageScript script;
        QTest::keyClicks(ui(*a.form).txtUserId, QStringLiteral("107"));
        QVERIFY(ui(*a.form).cboUseFinger->isEnabled());
        QCOMPARE(ui(*a.form).cboUseFinger->count(), 2);
        // FingerId 7, the one given the known template above, is the Left Index, so the check
        // against the reader's template below is about this finger.
        QCOMPARE(ui(*a.form).cboUseFinger->currentText(), QStringLiteral("Left Index"));
        QVERIFY(!ui(*a.form).txtPassword->isEnabled());
        QTest::mouseClick(ui(*a.form).cmdClockInOut, Qt::LeftButton);
        QCOMPARE(a.queue->count(), queued);
        if (queued) {
            QCOMPARE(script.shown.last().title, QStringLiteral("Recorded Offline"));
            QCOMPARE(reader.verifyTemplates.size(), 1);
            QVERIFY(std::equal(values.begin(), values.end(), reader.verifyTemplates[0].begin()));
        } else {
            QVERIFY(script.texts().contains(QStringLiteral("Initialization Failed!")));
            // With the reader not ready the cached template is never handed over for comparison,
            // and the punch is not queued on trust.
            QVERIFY(reader.verifyTemplates.isEmpty());
        }
    }

    // A network that stops answering costs one time-out: the punches after it are kept at
    // once without asking the server, the window stays free while the server is tried again in
    // the background, and everything kept reaches the server once it answers.
    void heldNetworkKeepsPunchesAtOnce()
    {
        ClockScope clock(monday(8, 0));
        Station a = station(QStringLiteral("A"), proxy->port());
        QVERIFY(a.form);
        MessageScript script;
        punch(*a.form, QStringLiteral("105"), QStringLiteral("5"));
        QCOMPARE(script.texts(), QStringList{QStringLiteral("Clocked IN Successfully!")});

        proxy->hold();
        script.clear();
        clock.clock.set(monday(12, 0));
        punch(*a.form, QStringLiteral("105"), QStringLiteral("5")); // meets the time-out
        QVERIFY(a.db->connectionLost());
        const quint64 failures = a.db->failureCount();
        clock.clock.set(monday(12, 5));
        punch(*a.form, QStringLiteral("108"), QStringLiteral("8"));
        // Tried again in the background; the window takes punches meanwhile.
        a.form->probeServer();
        QVERIFY(a.form->refreshBusy());
        clock.clock.set(monday(12, 30));
        punch(*a.form, QStringLiteral("105"), QStringLiteral("5"));
        QVERIFY(a.form->refreshBusy());
        QCOMPARE(a.db->failureCount(), failures); // the server was not asked again
        QCOMPARE(script.shown.size(), 3);
        for (const auto& shown : std::as_const(script.shown))
            QCOMPARE(shown.title, QStringLiteral("Recorded Offline"));
        QCOMPARE(a.queue->count(), 3);

        proxy->release();
        QVERIFY(idle(*a.form));
        // The round held by the network may have given up: the next one finds the server.
        if (a.queue->count() != 0)
            QVERIFY(refreshed(*a.form));
        QCOMPARE(a.queue->count(), 0);
        QVERIFY(!ui(*a.form).lblOffline->isVisible());
        QCOMPARE(records(),
                 (QList<QStringList>{row("105", monday(8, 0), monday(12, 0), 240),
                                     {"105", monday(12, 30).toDbString(), "", "", "", "paid"},
                                     {"108", monday(12, 5).toDbString(), "", "", "", "paid"}}));
    }

    // An employee the station's cache does not know is refused while the server is away.
    void unknownEmployeeRefused()
    {
        ClockScope clock(monday(8, 0));
        Station a = station(QStringLiteral("A"));
        QVERIFY(a.form);
        // Station A has cached its employees by now, so its queue is exchanged for a new one whose
        // cache was never filled. That makes 105 unknown without touching the server's data.
        auto empty = queue(QStringLiteral("empty"));
        QVERIFY(empty);
        a.form->setOfflineQueue(empty.get());
        QVERIFY2(server.stop(), qPrintable(server.error()));
        MessageScript script;
        // Typing the ID alone brings the refusal. The button then stays disabled, so no punch can
        // follow.
        QTest::keyClicks(ui(*a.form).txtUserId, QStringLiteral("105"));
        QCOMPARE(script.texts(),
                 QStringList{QStringLiteral("The server cannot be reached, and employee 105 is "
                                            "not known to this station.\rThis punch was not "
                                            "recorded: please try again later.")});
        QVERIFY(!ui(*a.form).cmdClockInOut->isEnabled());
        QCOMPARE(empty->count(), 0);
    }

    // A station that has worked with its server starts while the server is away: with the
    // names and settings it cached, punching into its queue, and sending it once the server is
    // back.
    void startsWithoutServer()
    {
        ClockScope clock(monday(8, 0));
        QVERIFY(station(QStringLiteral("A")).form); // worked, and cached, once
        QVERIFY(OfflineQueue::hasCache(folder.filePath(QStringLiteral("A.zmq"))));
        QVERIFY(!OfflineQueue::hasCache(folder.filePath(QStringLiteral("never.zmq"))));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("never.zmq"))));
        const int employees =
            connect()->scalar(QStringLiteral("SELECT COUNT(*) FROM UserInfo")).toInt();
        QVERIFY(employees > 5);
        QVERIFY2(server.stop(), qPrintable(server.error()));

        OpenOptions o;
        o.password = server.password();
        o.answerTimeoutMs = kTimeoutMs;
        QVERIFY(!Database::open(server.address(server.port()), o));
        o.openUnreachable = true;
        QString error;
        auto db = Database::open(server.address(server.port()), o, &error);
        QVERIFY2(db, qPrintable(error));
        QVERIFY(db->connectionLost());
        auto q = queue(QStringLiteral("A"));
        QVERIFY(q);
        frmZelpunch form(*db);
        form.setBeepPause(0);
        form.setOfflineQueue(q.get());
        QVERIFY(form.FormLoad());
        form.ShowStation();
        QCOMPARE(ui(form).lblOffline->text(),
                 QStringLiteral("Offline: the server cannot be reached"));
        QVERIFY(ui(form).lblOffline->isVisible());
        QCOMPARE(ui(form).lstName->model()->rowCount(), employees);
        QCOMPARE(ui(form).lstName->model()->index(0, 0).data().toString(),
                 QStringLiteral("Adams, Ann"));

        MessageScript script;
        punch(form, QStringLiteral("105"), QStringLiteral("5"));
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(script.shown[0].title, QStringLiteral("Recorded Offline"));
        QCOMPARE(ui(form).lblOffline->text(),
                 QStringLiteral("Offline: 1 punch waiting for the server"));

        QVERIFY2(server.startAgain(), qPrintable(server.error()));
        QVERIFY(refreshed(form));
        QCOMPARE(q->count(), 0);
        QVERIFY(!ui(form).lblOffline->isVisible());
        QCOMPARE(records(),
                 (QList<QStringList>{{"105", monday(8, 0).toDbString(), "", "", "", "paid"}}));
        // The station's own connection is made again at its next punch.
        script.clear();
        clock.clock.set(monday(12, 0));
        punch(form, QStringLiteral("105"), QStringLiteral("5"));
        QCOMPARE(script.shown.size(), 1);
        QVERIFY2(script.shown[0].text.startsWith(QLatin1String("Clocked OUT Successfully!")),
                 qPrintable(script.shown[0].text));
        QVERIFY(!db->connectionLost());
    }

    // A connection opened while the server was away is checked as an opening would have been,
    // when it is first made: a superuser login is refused then.
    void serverCheckedAtFirstUse()
    {
        QVERIFY2(server.stop(), qPrintable(server.error()));
        OpenOptions o;
        o.password = server.password();
        o.answerTimeoutMs = kTimeoutMs;
        o.openUnreachable = true;
        auto db = Database::open(server.address(server.port()), o);
        QVERIFY(db && db->connectionLost());
        QVERIFY2(server.startAgain(), qPrintable(server.error()));
        // The role to alter is the one named in the server's address, the same one the waiting
        // connection will use.
        const QString login = QUrl(server.address(server.port())).userName();
        QVERIFY(server.runAsAdmin(QStringLiteral("ALTER ROLE %1 SUPERUSER").arg(login)));
        // The outcome is kept until the role has lost its superuser right again. Checking it at
        // once could leave the function with the right still granted, and later connections would
        // be refused.
        const bool madeAsSuperuser = db->reconnect();
        QVERIFY(server.runAsAdmin(QStringLiteral("ALTER ROLE %1 NOSUPERUSER").arg(login)));
        QVERIFY(!madeAsSuperuser);
        QVERIFY(db->lastErrorText().contains(QLatin1String("is a superuser")));
        // A refused connection still counts as lost, so the same object can try again, and the
        // next attempt succeeds with the ordinary role.
        QVERIFY(db->connectionLost());
        QVERIFY2(db->reconnect(), qPrintable(db->lastErrorText()));
        QVERIFY(db->scalar(QStringLiteral("SELECT COUNT(*) FROM FingerType")).toInt() > 0);
    }

    // A station killed while punches wait: they are all there after the restart, and sent.
    void killedWhileOffline()
    {
        const QString path = folder.filePath(QStringLiteral("killed.zmq"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildQueue), path);
        child.setProcessEnvironment(env);
        // initTestCase runs first, and turns the child into the station.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("queueFile")});
        QVERIFY(child.waitForStarted());
        QByteArray said;
        while (!said.contains("queued\n") && !said.contains("failed\n") &&
               child.waitForReadyRead(20000))
            said += child.readAllStandardOutput();
        child.kill(); // SIGKILL: no chance to close anything
        QVERIFY(child.waitForFinished());
        QVERIFY2(said.contains("queued\n"), said.constData());

        ClockScope clock(monday(16, 5));
        Station restarted;
        restarted.db = connect();
        restarted.queue = OfflineQueue::open(path);
        QVERIFY(restarted.db && restarted.queue);
        QCOMPARE(restarted.queue->count(), 3);
        restarted.form = std::make_unique<frmZelpunch>(*restarted.db);
        restarted.form->setOfflineQueue(restarted.queue.get());
        QVERIFY(restarted.form->FormLoad());
        QVERIFY(idle(*restarted.form));
        QCOMPARE(restarted.queue->count(), 0);
        QCOMPARE(records(),
                 (QList<QStringList>{row("105", monday(8, 0), monday(16, 0), 480),
                                     {"108", monday(8, 10).toDbString(), "", "", "", "paid"}}));
    }

    // The server commits a forwarded punch but its answer never arrives: the punch stays queued,
    // and the next forward finds it on the server instead of writing it again. The same for a
    // punch whose online write went unanswered and was queued without its ID on the server.
    void interruptedForward_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("forward") << false;
        QTest::newRow("online punch") << true;
    }
    void interruptedForward()
    {
        QFETCH(bool, online);
        ClockScope clock(monday(8, 0));
        auto db = connect(proxy->port());
        auto q = queue(QStringLiteral("A"));
        QVERIFY(db && q);
        if (online) {
            // As the station does: written without an ID, the commit unanswered, then queued.
            PunchLogic logic(*db);
            proxy->holdAnswersAfter("COMMIT");
            QCOMPARE(logic.clockIn(QStringLiteral("105"), monday(8, 0), false),
                     PunchLogic::Outcome::Lost);
            proxy->release();
            QVERIFY(q->enqueue(QStringLiteral("105"), site::momentOf(monday(8, 0)), true, true));
        } else {
            QVERIFY(q->enqueue(QStringLiteral("105"), site::momentOf(monday(8, 0)), true));
        }
        QVERIFY(q->enqueue(QStringLiteral("105"), site::momentOf(monday(16, 0)), false));
        if (!online) {
            proxy->holdAnswersAfter("COMMIT");
            OfflineForwarder cut(*db, *q);
            QVERIFY(!cut.forward());
            QCOMPARE(q->count(), 2);
            proxy->release();
        }
        OfflineForwarder again(*db, *q);
        QVERIFY2(again.forward(), qPrintable(again.lastErrorText()));
        QCOMPARE(again.counts().known, 1);
        QCOMPARE(again.counts().written, 1);
        QCOMPARE(q->count(), 0);
        QCOMPARE(records(), QList<QStringList>{row("105", monday(8, 0), monday(16, 0), 480)});
    }

    // A kept clock-in is judged on the server's data as a live one is, on the day it was made
    // however late it is sent: one the employee's schedule would have refused is stored, marked
    // for review with the reason in the audit log, and a late one tardy. The mark stays when
    // the clock-out follows, and a clock-out that completes a record of a pay period closed
    // since marks it.
    void keptClockInJudged_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<DateTime>("in");
        QTest::addColumn<DateTime>("sent");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("review");
        QTest::addColumn<bool>("tardy");
        for (const QString& e : ScratchDatabase::engines()) {
            const QByteArray name = e.toUtf8(); // outlives the rows that print it
            const char* n = name.constData();
            const DateTime evening = monday(17, 0), nextDay = tuesday(9, 0);
            QTest::addRow("%s refused by the schedule", n)
                << e << monday(3, 0) << evening << false << true << false;
            QTest::addRow("%s late", n) << e << monday(8, 20) << evening << false << false << true;
            QTest::addRow("%s late, sent the next day", n)
                << e << monday(8, 20) << nextDay << false << false << true;
            QTest::addRow("%s on time", n)
                << e << monday(8, 5) << evening << false << false << false;
            QTest::addRow("%s period closed since", n)
                << e << monday(8, 0) << nextDay << true << true << false;
        }
    }
    void keptClockInJudged()
    {
        ZEL_SCRATCH(scratch);
        QFETCH(DateTime, in);
        QFETCH(DateTime, sent);
        QFETCH(bool, closed);
        QFETCH(bool, review);
        QFETCH(bool, tardy);
        ClockScope clock(sent);
        auto db = scratch.open();
        auto q = queue(QStringLiteral("A"));
        QVERIFY(db && q);
        fillStation(*db);
        const QString ann = QStringLiteral("101");
        QVERIFY(q->enqueue(ann, site::momentOf(in), true));
        QVERIFY(q->enqueue(ann, site::momentOf(monday(16, 0)), false));
        QString error;
        if (closed)
            QVERIFY2(periods::close(*db, monday(0, 0).date(), &error), qPrintable(error));
        OfflineForwarder f(*db, *q);
        QVERIFY2(f.forward(), qPrintable(f.lastErrorText()));
        QCOMPARE(f.counts().flagged, int(review));
        QCOMPARE(f.counts().written, 2 - int(review));
        QSqlQuery rows;
        QVERIFY(
            db->query(rows,
                      QStringLiteral("SELECT Completed, NeedsReview, Tardy FROM HoursWorked WHERE "
                                     "UserId = ?"),
                      {ann}));
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toBool(), true);
        QCOMPARE(rows.value(1).toBool(), review);
        QCOMPARE(rows.value(2).toBool(), tardy);
        QVERIFY(!rows.next());
        rows.finish();
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM AuditLog WHERE Reason LIKE "
                                           "'%station A while%schedule does not allow%'"))
                     .toInt(),
                 int(review && !closed));
    }

    // A punch kept in the hour an autumn change repeats is sent with the reading it was made in:
    // in at 01:45 summer time, out at 02:15 winter time is 90 minutes. A queue file of an
    // earlier station, without offsets, is opened and given the column; its punches take the
    // site's zone, the earlier reading.
    void keptPunchKeepsItsOffset_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("earlierFile");
        for (const QString& e : ScratchDatabase::engines()) {
            const QByteArray name = e.toUtf8(); // outlives the rows that print it
            QTest::addRow("%s", name.constData()) << e << false;
            QTest::addRow("%s file of an earlier station", name.constData()) << e << true;
        }
    }
    void keptPunchKeepsItsOffset()
    {
        ZEL_SCRATCH(scratch);
        QFETCH(bool, earlierFile);
        const QTimeZone before = site::zone();
        auto restore = qScopeGuard([&] { site::setZone(before); });
        auto db = scratch.open();
        QVERIFY(db);
        fillStation(*db);
        QVERIFY(db->execute(QStringLiteral("UPDATE Config SET SiteTimeZone = 'Europe/Berlin'")));
        QVERIFY(site::loadZone(*db));
        QCOMPARE(site::zone().id(), QByteArray("Europe/Berlin"));
        const DateTime in = DateTime::fromDate(2026, 10, 25, 1, 45);
        const DateTime out = DateTime::fromDate(2026, 10, 25, 2, 15);
        QCOMPARE(site::offsetsAt(out), (QVector<qint32>{120, 60}));
        const QString path = folder.filePath(QStringLiteral("autumn.zmq"));
        if (earlierFile) {
            {
                QSqlDatabase f =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("earlier"));
                f.setDatabaseName(path);
                QVERIFY(f.open());
                QSqlQuery q(f);
                QVERIFY(q.exec(QStringLiteral(
                    "CREATE TABLE Punch (Seq INTEGER PRIMARY KEY AUTOINCREMENT, PunchId TEXT NOT "
                    "NULL UNIQUE, UserId TEXT NOT NULL, Moment TEXT NOT NULL, ClockIn INTEGER NOT "
                    "NULL, MaybeLanded INTEGER NOT NULL DEFAULT 0)")));
                for (const auto& [t, clockIn] : {std::pair{in, true}, std::pair{out, false}}) {
                    QVERIFY(q.prepare(QStringLiteral("INSERT INTO Punch (PunchId, UserId, Moment, "
                                                     "ClockIn) VALUES (?, '105', ?, ?)")));
                    q.addBindValue(QUuid::createUuid().toString(QUuid::WithoutBraces));
                    q.addBindValue(t.toDbValue());
                    q.addBindValue(clockIn);
                    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
                }
            }
            QSqlDatabase::removeDatabase(QStringLiteral("earlier"));
        }
        ClockScope clock(in);
        auto q = queue(QStringLiteral("autumn"));
        QVERIFY(q);
        if (!earlierFile) {
            QVERIFY(q->enqueue(QStringLiteral("105"), Clock::instance().moment(), true));
            clock.clock.advanceSecs(90 * 60);
            QCOMPARE(Clock::instance().moment(), (Moment{out, 60}));
            QVERIFY(q->enqueue(QStringLiteral("105"), Clock::instance().moment(), false));
        }
        const QList<QueuedPunch> kept = q->pending();
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept[1].offsetMinutes, earlierFile ? std::nullopt : std::optional<qint32>(60));
        OfflineForwarder f(*db, *q);
        QVERIFY2(f.forward(), qPrintable(f.lastErrorText()));
        QCOMPARE(f.counts().written, 2);
        QSqlQuery rows;
        QVERIFY(
            db->query(rows, QStringLiteral("SELECT TimeIn, TimeInOffset, TimeOut, TimeOutOffset, "
                                           "TotalTime, NeedsReview FROM HoursWorked WHERE UserId = "
                                           "'105'")));
        QVERIFY(rows.next());
        QCOMPARE(DateTime::fromVariant(rows.value(0))->toDbString(), in.toDbString());
        QCOMPARE(rows.value(1).toInt(), 120);
        QCOMPARE(DateTime::fromVariant(rows.value(2))->toDbString(), out.toDbString());
        QCOMPARE(rows.value(3).toInt(), earlierFile ? 120 : 60);
        QCOMPARE(rows.value(4).toInt(), earlierFile ? 30 : 90);
        QVERIFY(!rows.value(5).toBool());
        QVERIFY(!rows.next());
        rows.finish();
    }

    // Two stations offline punch the same employee: the punches that do not fit are kept for
    // review, unpaid, and nothing is lost, whichever station sends first: an earlier clock-in
    // sent second must not open a record that its clock-out closes across the other one.
    void sameEmployeeOnTwoStations_data()
    {
        QTest::addColumn<bool>("earlierFirst");
        QTest::newRow("earlier station first") << true;
        QTest::newRow("later station first") << false;
    }
    void sameEmployeeOnTwoStations()
    {
        QFETCH(bool, earlierFirst);
        ClockScope clock(monday(8, 0));
        auto db = connect();
        auto a = queue(QStringLiteral("A"));
        auto b = queue(QStringLiteral("B"));
        QVERIFY(db && a && b);
        QVERIFY(a->refreshCache(*db) && b->refreshCache(*db));
        for (auto [q, in, out] : {std::tuple{a.get(), monday(8, 0), monday(16, 0)},
                                  std::tuple{b.get(), monday(8, 5), monday(16, 5)}}) {
            QCOMPARE(q->nextIsClockIn(QStringLiteral("105")), std::optional<bool>(true));
            QVERIFY(q->enqueue(QStringLiteral("105"), site::momentOf(in), true));
            QCOMPARE(q->nextIsClockIn(QStringLiteral("105")), std::optional<bool>(false));
            QVERIFY(q->enqueue(QStringLiteral("105"), site::momentOf(out), false));
        }
        OfflineForwarder fa(*db, *a), fb(*db, *b);
        OfflineForwarder& first = earlierFirst ? fa : fb;
        OfflineForwarder& second = earlierFirst ? fb : fa;
        QVERIFY(first.forward());
        QVERIFY(second.forward());
        QCOMPARE(first.counts().written, 2);
        QCOMPARE(second.counts().flagged, 2);
        const QList<QStringList> expected =
            earlierFirst ? QList<QStringList>{row("105", monday(8, 0), monday(16, 0), 480),
                                              row("105", monday(8, 5), monday(8, 5), 0, true),
                                              row("105", monday(16, 5), monday(16, 5), 0, true)}
                         : QList<QStringList>{row("105", monday(8, 0), monday(8, 0), 0, true),
                                              row("105", monday(8, 5), monday(16, 5), 480),
                                              row("105", monday(16, 0), monday(16, 0), 0, true)};
        QCOMPARE(records(), expected);
        QCOMPARE(punchIds(), 4);
        // Each kept punch says why in the audit log.
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM AuditLog WHERE Reason LIKE "
                                           "'%station %1 while the server could not be "
                                           "reached; it does not fit%'")
                                .arg(earlierFirst ? QLatin1Char('B') : QLatin1Char('A')))
                     .toInt(),
                 2);
    }
};

ZEL_TEST_MAIN_UI(TestOffline)
#include "tst_offline.moc"
