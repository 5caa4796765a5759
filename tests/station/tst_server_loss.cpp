// A station whose server restarts, stops or stops answering: the punch is reported as a lost
// connection within the time-out, Retry works once the server is back, and nothing is written
// twice. Runs on a private cluster: the shared test server is never stopped.
#include "Devices.h"
#include "Doubles.h"
#include "GuardedWrites.h"
#include "HoldingProxy.h"
#include "PrivateServer.h"
#include "PunchLogic.h"
#include "StationUi.h"
#include "TestMain.h"
#include "Workplace.h"
#include "frmZelpunch.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <functional>

using namespace workplace;

namespace {

constexpr int kTimeoutMs = 2000;

// Answers like MessageScript; at each Retry/Cancel question it first runs the next action, as
// the operator would bring the server back while the station waits.
struct ScriptWithActions : MessageScript
{
    QList<std::function<void()>> atQuestion;
    int respond(const QString& text, const QString& title, int style, int timeoutMs,
                bool system) override
    {
        if (style == kRetryCancel) {
            if (!atQuestion.isEmpty())
                atQuestion.takeFirst()();
        }
        return MessageScript::respond(text, title, style, timeoutMs, system);
    }
};

QString lostOnWrite()
{
    return guardedMessage(Conflict::ConnectionLost, false);
}

} // namespace

class TestServerLoss : public QObject
{
    Q_OBJECT

    PrivateServer server;
    std::unique_ptr<HoldingProxy> proxy;
    RecordingBeeper beeper;

    std::unique_ptr<Database> connect(int port)
    {
        OpenOptions o;
        o.password = server.password();
        o.answerTimeoutMs = kTimeoutMs;
        QString error;
        auto db = Database::open(server.address(port), o, &error);
        if (!db)
            qWarning("%s", qPrintable(error));
        return db;
    }
    // Rows as a fresh connection straight to the server sees them.
    QList<QStringList> records()
    {
        QList<QStringList> out;
        auto db = connect(server.port());
        QSqlQuery q;
        if (db && db->query(q, QStringLiteral("SELECT UserId, TimeIn, TimeOut, TotalTime FROM "
                                              "HoursWorked ORDER BY HoursWorkedId"))) {
            while (q.next())
                out << QStringList{
                    q.value(0).toString(), DateTime::fromVariant(q.value(1))->toDbString(),
                    q.value(2).isNull() ? QString()
                                        : DateTime::fromVariant(q.value(2))->toDbString(),
                    q.value(3).isNull() ? QString() : q.value(3).toString()};
            q.finish();
        }
        return out;
    }

    struct Station
    {
        std::unique_ptr<Database> db;
        std::unique_ptr<frmZelpunch> form;
    };
    Station station()
    {
        Station s;
        s.db = connect(proxy->port());
        if (!s.db)
            return s;
        s.form = std::make_unique<frmZelpunch>(*s.db);
        s.form->setBeepPause(0);
        if (s.form->FormLoad())
            s.form->ShowStation();
        return s;
    }
    static void punch(frmZelpunch& f, const QString& id, const QString& password)
    {
        QTest::keyClicks(ui(f).txtUserId, id);
        QTest::keyClicks(ui(f).txtPassword, password);
        QTest::mouseClick(ui(f).cmdClockInOut, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        if (PrivateServer::binFolder().isEmpty())
            QSKIP("No PostgreSQL server programs on this machine (/usr/lib/postgresql/*/bin): "
                  "the server loss cases need a cluster of their own.");
        QVERIFY2(server.start(), qPrintable(server.error()));
        proxy = std::make_unique<HoldingProxy>(server.port());
        QVERIFY(proxy->port() > 0);
        auto db = connect(server.port());
        QVERIFY(db);
        fillStation(*db);
        Beeper::setInstance(&beeper);
    }
    void cleanupTestCase() { Beeper::setInstance(nullptr); }
    void init()
    {
        if (proxy)
            proxy->release();
        auto db = connect(server.port());
        QVERIFY(db);
        QVERIFY(db->execute(QStringLiteral("DELETE FROM HoursWorked")));
    }

    // A restart between punches: the first punch after it meets the dead connection, says so,
    // and the Retry goes through a new one. The next decision is never taken on a failed read.
    void restartBetweenPunches()
    {
        ClockScope clock(monday(8, 5));
        Station s = station();
        QVERIFY(s.form);
        ScriptWithActions script;
        QTest::keyClicks(ui(*s.form).txtUserId, QStringLiteral("105"));
        QCOMPARE(ui(*s.form).cmdClockInOut->text(), QStringLiteral("Clock In"));
        QVERIFY2(server.restart(), qPrintable(server.error()));
        script.answer(kAnswerFirst);
        QTest::keyClicks(ui(*s.form).txtPassword, QStringLiteral("5"));
        QTest::mouseClick(ui(*s.form).cmdClockInOut, Qt::LeftButton);
        QCOMPARE(script.texts(), (QStringList{lostOnWrite(), "Clocked IN Successfully!"}));
        QCOMPARE(script.shown[0].title, QStringLiteral("Error!"));
        QCOMPARE(script.shown[0].style, int(kRetryCancel));

        // Restarted again before the ID is typed: the open record cannot be read, which is
        // said, and never taken for "no open record".
        script.clear();
        QVERIFY2(server.restart(), qPrintable(server.error()));
        script.answer(kAnswerFirst);
        QTest::keyClicks(ui(*s.form).txtUserId, QStringLiteral("105"));
        QCOMPARE(script.texts(), QStringList{QStringLiteral("Couldn't read your clock records.") +
                                             QLatin1Char('\r') + lostConnectionAdvice()});
        QCOMPARE(ui(*s.form).cmdClockInOut->text(), QStringLiteral("Clock Out"));
        clock.clock.set(monday(16, 5));
        QTest::keyClicks(ui(*s.form).txtPassword, QStringLiteral("5"));
        QTest::mouseClick(ui(*s.form).cmdClockInOut, Qt::LeftButton);
        QCOMPARE(script.texts().last(), PunchLogic::clockOutText(480));
        QCOMPARE(records(), (QList<QStringList>{{"105", monday(8, 5).toDbString(),
                                                 monday(16, 5).toDbString(), "480"}}));
    }

    // A server that is down stays a lost connection at every Retry until it is back.
    void stoppedUntilSecondRetry()
    {
        ClockScope clock(monday(8, 5));
        Station s = station();
        QVERIFY(s.form);
        ScriptWithActions script;
        QTest::keyClicks(ui(*s.form).txtUserId, QStringLiteral("105"));
        QVERIFY2(server.stop(), qPrintable(server.error()));
        script.atQuestion << [] {} << [this] { QVERIFY(server.startAgain()); };
        script.answer(kAnswerFirst);
        script.answer(kAnswerFirst);
        QTest::keyClicks(ui(*s.form).txtPassword, QStringLiteral("5"));
        QTest::mouseClick(ui(*s.form).cmdClockInOut, Qt::LeftButton);
        QCOMPARE(script.texts(),
                 (QStringList{lostOnWrite(), lostOnWrite(), "Clocked IN Successfully!"}));
        QCOMPARE(records().size(), 1);
    }

    // The path to the server holds everything (a paused server, a cut network): the window
    // stops waiting and says the connection is lost. The proxy holds until the question is
    // answered, so only the answer time-out can end the wait; a station that waited for the
    // answer instead would hang here.
    void heldNetworkAnswersWithinTimeout()
    {
        ClockScope clock(monday(8, 5));
        Station s = station();
        QVERIFY(s.form);
        ScriptWithActions script;
        QTest::keyClicks(ui(*s.form).txtUserId, QStringLiteral("105"));
        bool cursorBack = false;
        script.atQuestion << [&] {
            // The wait cursor is gone before the message shows.
            cursorBack = QApplication::overrideCursor() == nullptr;
            proxy->release();
        };
        script.answer(kAnswerFirst);
        QTest::keyClicks(ui(*s.form).txtPassword, QStringLiteral("5"));
        proxy->hold();
        QTest::mouseClick(ui(*s.form).cmdClockInOut, Qt::LeftButton);
        QCOMPARE(script.texts(), (QStringList{lostOnWrite(), "Clocked IN Successfully!"}));
        QVERIFY(cursorBack);
        QCOMPARE(records().size(), 1);
    }

    // The server commits but its answer never arrives: the Retry finds the punch already saved
    // and acknowledges it, instead of writing it again or calling it another station's.
    void unansweredCommit_data()
    {
        QTest::addColumn<bool>("clockOut");
        QTest::newRow("clock-in") << false;
        QTest::newRow("clock-out") << true;
    }
    void unansweredCommit()
    {
        QFETCH(bool, clockOut);
        ClockScope clock(monday(8, 5));
        Station s = station();
        QVERIFY(s.form);
        ScriptWithActions script;
        if (clockOut) {
            punch(*s.form, QStringLiteral("105"), QStringLiteral("5"));
            clock.clock.set(monday(15, 25));
            script.clear();
        }
        QTest::keyClicks(ui(*s.form).txtUserId, QStringLiteral("105"));
        script.atQuestion << [&] { proxy->release(); };
        script.answer(kAnswerFirst);
        proxy->holdAnswersAfter("COMMIT");
        QTest::keyClicks(ui(*s.form).txtPassword, QStringLiteral("5"));
        QTest::mouseClick(ui(*s.form).cmdClockInOut, Qt::LeftButton);
        const QString done =
            clockOut ? PunchLogic::clockOutText(440) : QStringLiteral("Clocked IN Successfully!");
        QCOMPARE(script.texts(), (QStringList{lostOnWrite(), done}));
        QCOMPARE(records(), (QList<QStringList>{{"105", monday(8, 5).toDbString(),
                                                 clockOut ? monday(15, 25).toDbString() : QString(),
                                                 clockOut ? "440" : ""}}));
    }
};

ZEL_TEST_MAIN_UI(TestServerLoss)
#include "tst_server_loss.moc"
