// The station's punch without its window: decided and written as the station does (tardiness
// included), Retry asked through the message prompter, and the queue file taking the punch when
// the server stops answering.
#include "HoldingProxy.h"
#include "MessagePrompter.h"
#include "PrivateServer.h"
#include "StationPunch.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "Workplace.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace workplace;

namespace {

// Answers the questions from a list (Cancel once it runs out) and keeps what was asked.
class ScriptedPrompter : public MessagePrompter
{
public:
    ScriptedPrompter() { MessagePrompter::setInstance(this); }
    ~ScriptedPrompter() override { MessagePrompter::setInstance(nullptr); }
    ScriptedPrompter(const ScriptedPrompter&) = delete;
    ScriptedPrompter& operator=(const ScriptedPrompter&) = delete;

    struct Asked
    {
        QString text, title;
        int style = 0;
        QObject* owner = nullptr;
    };
    QList<Asked> asked;
    QList<int> answers;
    int showMessage(const QString& text, const QString& title, int style, QObject* owner,
                    int) override
    {
        asked << Asked{text, title, style, owner};
        return answers.isEmpty() ? kAnswerSecond : answers.takeFirst();
    }
};

QVariant recordField(Database& db, const QString& column, const QString& userId)
{
    return db.scalar(QStringLiteral("SELECT %1 FROM HoursWorked WHERE UserId = ?").arg(column),
                     {userId});
}

} // namespace

class TestStationPunch : public QObject
{
    Q_OBJECT
private slots:
    // A clock-in decided on the schedule (too early refused, late marked tardy) and written,
    // then the clock-out written to the record it was decided on.
    void decideAndWrite_data() { addEngineRows(); }
    void decideAndWrite()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        fillStation(*db); // TardyMinutes 5; Ann (101) restricted to 08:00-16:00
        const QString ann = QStringLiteral("101");
        ClockScope clock(monday(7, 44, 59));
        StationPunch punch(*db);

        QCOMPARE(punch.decide(ann), StationPunch::Decision::Decided);
        QVERIFY(punch.nextIsClockIn());
        QVERIFY(!punch.decidedOffline());
        QCOMPARE(punch.employee().name, QStringLiteral("Adams, Ann"));
        QVERIFY(punch.employee().restrictToSchedule);
        QCOMPARE(punch.punch(monday(7, 44, 59)).result, StationPunch::Result::NotAllowed);
        QCOMPARE(openRecords(*db, ann), 0);

        clock.clock.set(monday(8, 6));
        QCOMPARE(punch.decide(ann), StationPunch::Decision::Decided);
        StationPunch::Punch in = punch.punch(monday(8, 6));
        QCOMPARE(in.result, StationPunch::Result::Written);
        QVERIFY(in.clockIn);
        QCOMPARE(openRecords(*db, ann), 1);
        QCOMPARE(recordField(*db, QStringLiteral("Tardy"), ann).toBool(), true);

        clock.clock.set(monday(16, 0));
        QCOMPARE(punch.decide(ann), StationPunch::Decision::Decided);
        QVERIFY(!punch.nextIsClockIn());
        const StationPunch::Punch out = punch.punch(monday(16, 0));
        QCOMPARE(out.result, StationPunch::Result::Written);
        QVERIFY(!out.clockIn);
        QCOMPARE(out.recordId, recordField(*db, QStringLiteral("HoursWorkedId"), ann).toLongLong());
        QCOMPARE(out.clockOut.minutes, recordField(*db, QStringLiteral("TotalTime"), ann).toInt());
        QCOMPARE(openRecords(*db, ann), 0);

        // Decided, then another station clocks the employee in first: nothing is written twice.
        auto other = scratch.open();
        QCOMPARE(punch.decide(QStringLiteral("105")), StationPunch::Decision::Decided);
        QCOMPARE(PunchLogic(*other).clockIn(QStringLiteral("105"), monday(16, 1), false),
                 PunchLogic::Outcome::Written);
        QCOMPARE(punch.punch(monday(16, 2)).result, StationPunch::Result::AlreadyIn);
        QCOMPARE(openRecords(*db, QStringLiteral("105")), 1);
    }

    // A write held up by a lock asks Retry / Cancel through the prompter, over the owner given;
    // Cancel writes nothing, and the punch goes through once the lock is gone.
    void retryAskedThroughThePrompter_data() { addEngineRows(); }
    void retryAskedThroughThePrompter()
    {
        ZEL_SCRATCH(scratch);
        auto other = scratch.open();
        fillStation(*other);
        auto db = scratch.open();
        db->setLockWait(200);
        const QString id = QStringLiteral("105");
        ClockScope clock(monday(8, 5));
        QObject owner;
        StationPunch punch(*db, nullptr, &owner);
        int busy = 0;
        punch.setBusyIndicator([&](bool on) { busy += on ? 1 : -1; });
        ScriptedPrompter prompter;
        QCOMPARE(punch.decide(id), StationPunch::Decision::Decided);

        QVERIFY(other->beginWrite());
        if (other->engine() == Engine::PostgreSQL)
            QVERIFY(other->execute(QStringLiteral("LOCK TABLE HoursWorked IN EXCLUSIVE MODE")));
        prompter.answers = {kAnswerFirst}; // Retry once, then Cancel
        QCOMPARE(punch.punch(monday(8, 5)).result, StationPunch::Result::Cancelled);
        QCOMPARE(prompter.asked.size(), 2);
        for (const auto& a : std::as_const(prompter.asked)) {
            QCOMPARE(a.text,
                     QStringLiteral("Couldn't save the record, table locked by another user"));
            QCOMPARE(a.title, QStringLiteral("Error!"));
            QCOMPARE(a.style, int(kRetryCancel));
            QCOMPARE(a.owner, &owner);
        }
        QCOMPARE(busy, 0); // never left on
        other->rollback();
        QCOMPARE(openRecords(*other, id), 0);

        prompter.asked.clear();
        QCOMPARE(punch.punch(monday(8, 5)).result, StationPunch::Result::Written);
        QVERIFY(prompter.asked.isEmpty());
        QCOMPARE(openRecords(*other, id), 1);
    }

    // The server stops answering: a clock-in whose commit went unanswered is kept in the queue
    // as one that may have landed, with no question asked; with the server still away the queue
    // decides the clock-out and keeps it too. Back, the queue reaches the server once each.
    void queueTakesThePunchWhenTheServerIsLost()
    {
        if (PrivateServer::binFolder().isEmpty())
            QSKIP("No PostgreSQL server programs on this machine (/usr/lib/postgresql/*/bin): "
                  "a lost server needs a cluster of its own.");
        PrivateServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        HoldingProxy proxy(server.port());
        QVERIFY(proxy.port() > 0);
        auto connect = [&](int port) {
            OpenOptions o;
            o.password = server.password();
            o.answerTimeoutMs = 2000;
            return Database::open(server.address(port), o);
        };
        auto direct = connect(server.port());
        QVERIFY(direct);
        fillStation(*direct);
        auto db = connect(proxy.port());
        QVERIFY(db);
        QTemporaryDir folder;
        auto queue = OfflineQueue::open(folder.filePath(QStringLiteral("punch.zmq")));
        QVERIFY(queue);
        const QString id = QStringLiteral("105");
        ClockScope clock(monday(8, 5));
        ScriptedPrompter prompter;
        int changes = 0;
        StationPunch punch(*db, queue.get());
        punch.setQueueWatcher([&] { ++changes; });
        QVERIFY(punch.catchUp()); // the cache the queue decides from

        QCOMPARE(punch.decide(id), StationPunch::Decision::Decided);
        QVERIFY(!punch.decidedOffline());
        proxy.holdAnswersAfter("COMMIT");
        changes = 0;
        const StationPunch::Punch in = punch.punch(monday(8, 5));
        QCOMPARE(in.result, StationPunch::Result::Queued);
        QVERIFY(in.clockIn);
        QVERIFY(in.maybeLanded);
        QVERIFY(!in.punchId.isEmpty());
        QVERIFY(changes > 0);
        QVERIFY(prompter.asked.isEmpty());
        QCOMPARE(queue->count(), 1);

        proxy.hold();
        clock.clock.set(monday(15, 25));
        QCOMPARE(punch.decide(id), StationPunch::Decision::Decided);
        QVERIFY(punch.decidedOffline());
        QVERIFY(!punch.nextIsClockIn());
        QVERIFY(!punch.row());
        QCOMPARE(punch.employee().name, QStringLiteral("Diaz, Dee"));
        const StationPunch::Punch out = punch.punch(monday(15, 25));
        QCOMPARE(out.result, StationPunch::Result::Queued);
        QVERIFY(!out.clockIn);
        QVERIFY(!out.maybeLanded);
        QCOMPARE(queue->count(), 2);
        // Nobody the queue knows of: nothing decided.
        QCOMPARE(punch.decide(QStringLiteral("999")), StationPunch::Decision::Unknown);
        QVERIFY(prompter.asked.isEmpty());

        proxy.release();
        QVERIFY(punch.catchUp());
        QCOMPARE(queue->count(), 0);
        QSqlQuery q;
        QVERIFY(direct->query(q,
                              QStringLiteral("SELECT TimeIn, TimeOut FROM HoursWorked WHERE "
                                             "UserId = ?"),
                              {id}));
        QVERIFY(q.next());
        QCOMPARE(DateTime::fromVariant(q.value(0))->toDbString(), monday(8, 5).toDbString());
        QCOMPARE(DateTime::fromVariant(q.value(1))->toDbString(), monday(15, 25).toDbString());
        QVERIFY(!q.next());
    }
};

ZEL_TEST_MAIN(TestStationPunch)
#include "tst_station_punch.moc"
