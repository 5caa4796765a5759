/*
 * Exercises the database layer through real connections: record sets, guarded writes, prepared
 * statements, the checks made when a database is opened, and schema migration. Tests that need two
 * users open two connections on one scratch database and let one of them lock or change what the
 * other is about to write. Questions that a guarded write would put to the user go to a
 * TestPrompter, which stands in as the MessagePrompter instance and can release the other user's
 * lock before it answers. Migration tests take a current database back to an older shape, close
 * it, and let the next open bring it forward. Tests with a _data partner repeat for each of its
 * rows, so expected values must hold on both SQLite files and PostgreSQL unless a test branches on
 * isPostgres().
 */
#include "DateTime.h"
#include "GuardedWrites.h"
#include "MessagePrompter.h"
#include "Schema.h"
#include "TestMain.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <functional>
#include <future>
#include <thread>

namespace {

// Answers the guarded writes' questions from the test: records each message and runs an action
// (such as the other user finishing) before answering.
class TestPrompter : public MessagePrompter
{
public:
    // Registers itself as the instance for as long as it lives. The destructor sets nullptr
    // instead of putting an earlier prompter back, so two of them must not overlap: when the inner
    // one ended, the outer one would no longer be asked. That is why tests needing two prompters
    // give each its own block.
    TestPrompter() { MessagePrompter::setInstance(this); }
    ~TestPrompter() override { MessagePrompter::setInstance(nullptr); }
    // The message is recorded before beforeAnswer runs and the answer is picked after it, so the
    // action can both rely on the question having been asked and still change the answers.
    int showMessage(const QString& text, const QString& title, int style, QObject*, int) override
    {
        texts << text;
        titles << title;
        styles << style;
        // Calling an empty std::function throws, and several tests leave this one unset.
        if (beforeAnswer)
            beforeAnswer();
        // Answers are used up from the front, and when none is left the second button is chosen,
        // which is Cancel for a Retry/Cancel question. With answers = {kAnswerFirst} a save gets
        // one Retry; if it asks again it gets Cancel, so a write that keeps failing ends instead
        // of looping.
        return answers.isEmpty() ? kAnswerSecond : answers.takeFirst();
    }
    QStringList texts;
    QStringList titles;
    QList<int> styles;
    QList<int> answers;
    // Runs inside showMessage(), on the thread of the guarded write, while that write waits for
    // its answer. Whatever it does is finished before a Retry begins.
    std::function<void()> beforeAnswer;
};

// toInt() turns an invalid or null value into 0, so pass SQL that yields one number, and expect a
// count other than 0 where the test must also show that the query ran.
int count(Database& db, const QString& sql, const QVariantList& binds = {})
{
    return db.scalar(sql, binds).toInt();
}

// Adds a Type 0 record without TimeOut and with Completed false, which is what the tests mean by
// an open clock record. A failure in either addNew() or update() gives false, and the reason stays
// readable in the set through lastConflict() and lastErrorText().
bool addOpenRecord(RecordSet& rs, const QString& user, const DateTime& in)
{
    if (!rs.addNew())
        return false;
    rs.setField(QStringLiteral("UserId"), user);
    rs.setField(QStringLiteral("Type"), 0);
    rs.setField(QStringLiteral("TimeIn"), in.toDbString());
    rs.setField(QStringLiteral("Completed"), false);
    rs.setField(QStringLiteral("Tardy"), false);
    rs.setField(QStringLiteral("Paid"), true);
    return rs.update();
}

// Shared by sets that differ in how they are opened. Passing the table and its key column as well
// makes a set that can write.
const QString kHoursSql = QStringLiteral("SELECT * FROM HoursWorked WHERE UserId = ?");

// One open clock record of employee 001, and an updatable set over it.
std::unique_ptr<RecordSet> openOneRecord(Database& db)
{
    // The row goes in before the set is opened, so the set starts with one row to edit. A failed
    // insert gives nullptr, which callers must test before they touch the set.
    if (!db.execute(QStringLiteral("INSERT INTO HoursWorked (UserId, Type, TimeIn, Completed) "
                                   "VALUES ('001', 0, '2026-12-01 08:00:00', ?)"),
                    {false}))
        return nullptr;
    return db.openSet(kHoursSql, {"001"}, QStringLiteral("HoursWorked"),
                      QStringLiteral("HoursWorkedId"));
}

} // namespace

// Qt Test runs each private slot as a test and calls it once per row of the slot with the same
// name plus _data. QVERIFY and QCOMPARE leave the function on failure, so a test that holds a
// thread or a lock has to clean up through destructors.
class TestDatabase : public QObject
{
    Q_OBJECT
private slots:
    void recordSetRoundTrip_data() { addEngineRows(); }
    void recordSetRoundTrip()
    {
        // One record travels the whole way here: added, read back through a second set, then an
        // hours record is added, edited and removed. The order matters, since the last checks
        // expect the table to be empty again.
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        QVERIFY(db);
        auto rs = db->openSet(QStringLiteral("SELECT * FROM Template WHERE UserId = ?"), {"007"},
                              QStringLiteral("Template"), QStringLiteral("TemplateId"));
        QVERIFY(rs);
        // A set without rows must still accept addNew() below.
        QCOMPARE(rs->count(), 0);
        // The pattern i * 7 % 256 runs through all 256 byte values, because 7 and 256 share no
        // factor: index 36 gives 252, index 37 gives 259 - 256 = 3. Zero bytes and bytes above 127
        // therefore occur, and a picture cut at a zero or converted as text would not compare
        // equal.
        QByteArray image(18432, '\0');
        for (int i = 0; i < image.size(); ++i)
            image[i] = char(i * 7 % 256);
        QVERIFY(rs->addNew());
        // The name is written in lower case here and in capitals below on purpose of the check:
        // field names must match whatever their case, since PostgreSQL folds unquoted names to
        // lower case while SQLite keeps them as declared.
        rs->setField(QStringLiteral("userid"), QStringLiteral("007"));
        rs->setField(QStringLiteral("FingerId"), 2);
        rs->setField(QStringLiteral("BitmapPicture"), image);
        QVERIFY2(rs->update(), qPrintable(rs->lastErrorText()));
        // The counter came back from the engine and the row reads back byte for byte.
        const int id = rs->field(QStringLiteral("TEMPLATEID")).toInt();
        // Read from the same set after update(), without a requery, so the set itself must have
        // taken over the key that the engine assigned.
        QVERIFY(id > 0);
        // The Template column was not set before the save, so it must read as null.
        QVERIFY(rs->isNull(QStringLiteral("Template")));
        // Opened without a table or key name, since this set is only read. It fetches the row
        // anew, so the comparison is with stored data and not with values remembered by the first
        // set.
        auto again =
            db->openSet(QStringLiteral("SELECT * FROM Template WHERE TemplateId = ?"), {id});
        QCOMPARE(again->count(), 1);
        QCOMPARE(again->field(QStringLiteral("BitmapPicture")).toByteArray(), image);
        QCOMPARE(again->field(QStringLiteral("UserId")).toString(), QStringLiteral("007"));

        // Date-times read as the same text on both engines, and compare in queries.
        auto hours = db->openSet(kHoursSql, {"007"}, QStringLiteral("HoursWorked"),
                                 QStringLiteral("HoursWorkedId"));
        // The time has single-digit hours, minutes and seconds, so the text comparison that
        // follows also proves the zero padding.
        QVERIFY(
            addOpenRecord(*hours, QStringLiteral("007"), DateTime::fromDate(1996, 3, 15, 7, 5, 9)));
        QCOMPARE(hours->field(QStringLiteral("TimeIn")).toString(),
                 QStringLiteral("1996-03-15 07:05:09"));
        // The range takes in the start of the day and leaves out the start of the next: 07:05:09
        // on the 15th lies between midnight of the 15th and midnight of the 16th, so one row is
        // found.
        QCOMPARE(count(*db,
                       QStringLiteral(
                           "SELECT count(*) FROM HoursWorked WHERE TimeIn >= ? AND TimeIn < ?"),
                       {DateTime::fromDate(1996, 3, 15).toDbString(),
                        DateTime::fromDate(1996, 3, 16).toDbString()}),
                 1);
        // The flags are used as conditions by themselves. A comparison such as Completed = 0 would
        // be refused by PostgreSQL, which does not compare a boolean with an integer.
        QCOMPARE(count(*db, QStringLiteral(
                                "SELECT count(*) FROM HoursWorked WHERE NOT Completed AND Paid")),
                 1);

        // Edit, then delete, through the optimistic checks.
        QVERIFY(hours->edit());
        hours->setField(QStringLiteral("Completed"), true);
        hours->setField(QStringLiteral("TimeOut"),
                        DateTime::fromDate(1996, 3, 15, 16, 0).toDbValue());
        // Stored as given: from 07:05:09 to 16:00:00 is nearly 535 minutes, yet 480 must come
        // back. The set does not work the total out from the two times.
        hours->setField(QStringLiteral("TotalTime"), 480);
        QVERIFY2(hours->update(), qPrintable(hours->lastErrorText()));
        QCOMPARE(hours->field(QStringLiteral("TotalTime")).toDouble(), 480.0);
        QVERIFY(hours->remove());
        QCOMPARE(count(*db, QStringLiteral("SELECT count(*) FROM HoursWorked")), 0);
        // With its one row removed the set has no current row left and stands at the end.
        QVERIFY(hours->eof());
    }

    void secondOpenRecordRefused_data() { addEngineRows(); }
    void secondOpenRecordRefused()
    {
        // Both sets are opened before either adds a record, so each connection believes that the
        // employee has none open. Looking first cannot settle that race; the refusal has to come
        // from the unique rule in the database.
        ZEL_SCRATCH(scratch);
        auto a = scratch.open();
        auto b = scratch.open();
        auto rsA = a->openSet(kHoursSql, {"001"}, QStringLiteral("HoursWorked"),
                              QStringLiteral("HoursWorkedId"));
        auto rsB = b->openSet(kHoursSql, {"001"}, QStringLiteral("HoursWorked"),
                              QStringLiteral("HoursWorkedId"));
        // Tells the set what a broken unique rule means for this table. Without this call the same
        // refusal is reported as Conflict::Other, which the set named plain shows below.
        rsA->setUniqueConflict(Conflict::SecondOpenRecord);
        rsB->setUniqueConflict(Conflict::SecondOpenRecord);
        const DateTime t = DateTime::fromDate(2026, 12, 1, 8, 0);
        QVERIFY(addOpenRecord(*rsA, QStringLiteral("001"), t));
        // Another station that had seen no open record for the employee.
        QVERIFY(!addOpenRecord(*rsB, QStringLiteral("001"), t.addSecs(3)));
        // The refused record starts three seconds after the first, so the rule is about the
        // employee having an open record and not about equal times.
        QCOMPARE(rsB->lastConflict(), Conflict::SecondOpenRecord);
        QCOMPARE(count(*a, QStringLiteral("SELECT count(*) FROM HoursWorked")), 1);
        // The database layer itself gives a broken unique rule no meaning.
        auto plain = b->openSet(kHoursSql, {"001"}, QStringLiteral("HoursWorked"),
                                QStringLiteral("HoursWorkedId"));
        QVERIFY(!addOpenRecord(*plain, QStringLiteral("001"), t.addSecs(4)));
        QCOMPARE(plain->lastConflict(), Conflict::Other);
        // Another employee, an absence entry, and a new record after clocking out all go in.
        QVERIFY(addOpenRecord(*rsB, QStringLiteral("002"), t));
        // Employee 001 still has the open Type 0 record at this point, so this insert shows that a
        // Type 1 entry does not fall under the rule even with Completed false.
        QVERIFY(a->execute(
            QStringLiteral(
                "INSERT INTO HoursWorked (UserId, Type, TimeIn, Completed) VALUES (?, 1, ?, ?)"),
            {"001", t.toDbString(), false}));
        // Completing the record takes it out of the rule, which lets the next insert for 001
        // through. It also shows that rsB can still add after its earlier refusal.
        QVERIFY(a->execute(
            QStringLiteral("UPDATE HoursWorked SET Completed = ? WHERE UserId = ? AND Type = 0"),
            {true, "001"}));
        QVERIFY(addOpenRecord(*rsB, QStringLiteral("001"), t.addSecs(60)));
        // The guarded save tells the user plainly.
        TestPrompter prompter;
        // This goes through update() directly and asks nothing. The single message counted below
        // therefore comes from bGuardedUpdate() alone. Both are refused because of the record
        // added a minute after t, which is still open.
        QVERIFY(!addOpenRecord(*rsA, QStringLiteral("001"), t.addSecs(90)));
        QVERIFY(rsA->addNew());
        rsA->setField(QStringLiteral("UserId"), QStringLiteral("001"));
        rsA->setField(QStringLiteral("Type"), 0);
        rsA->setField(QStringLiteral("Completed"), false);
        QVERIFY(!bGuardedUpdate(*rsA, nullptr));
        QCOMPARE(prompter.texts.size(), 1);
        QVERIFY(prompter.texts[0].contains(QStringLiteral("already clocked in")));
    }

    void guardedSaveMeetsLock_data()
    {
        // Crosses the engines with the two kinds of write, as addEngineRows() has no column for
        // the second. Two engines give four rows, each with its own name in the test output.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("adding");
        for (const QString& e : ScratchDatabase::engines()) {
            QTest::newRow(qPrintable(e + QStringLiteral(" new row"))) << e << true;
            QTest::newRow(qPrintable(e + QStringLiteral(" existing row"))) << e << false;
        }
    }
    void guardedSaveMeetsLock()
    {
        // The same save is staged twice against one lock: the first time the user cancels, the
        // second time the other user finishes and the user retries. The final count and total show
        // that only the second attempt reached the table.
        ZEL_SCRATCH(scratch);
        QFETCH(bool, adding);
        auto mine = scratch.open(300);
        auto other = scratch.open(300);
        auto rs = openOneRecord(*mine);
        QVERIFY(rs && rs->count() == 1);

        // The other user holds a lock until the test lets go of it.
        QVERIFY(other->beginWrite());
        // On SQLite the write transaction alone keeps other writers out. On PostgreSQL beginning a
        // transaction blocks nobody, so a lock is taken to suit the write: a row lock stops an
        // update of that row but not an insert, which needs the table lock. EXCLUSIVE mode still
        // lets others read.
        if (scratch.isPostgres()) {
            QVERIFY(other->execute(adding
                                       ? QStringLiteral("LOCK TABLE HoursWorked IN EXCLUSIVE MODE")
                                       : QStringLiteral("SELECT * FROM HoursWorked FOR UPDATE")));
        }
        // Fills in the record without saving it. The attempt number goes into TotalTime so that
        // the stored value tells which attempt was written: 450 or 480 for the cancelled one, 451
        // or 481 for the retried one. Beginning the add or edit must succeed while the lock is
        // held, since the question belongs to the save.
        auto stage = [&](int attempt) {
            if (adding) {
                QVERIFY(bGuardedAddNew(*rs, nullptr));
                rs->setField(QStringLiteral("UserId"), QStringLiteral("002"));
                rs->setField(QStringLiteral("Type"), 1);
                rs->setField(QStringLiteral("TimeIn"), QStringLiteral("2026-12-02 00:00:00"));
                rs->setField(QStringLiteral("TotalTime"), 450 + attempt);
            } else {
                QVERIFY(bGuardedEdit(*rs, nullptr));
                rs->setField(QStringLiteral("TimeOut"), QStringLiteral("2026-12-01 16:00:00"));
                rs->setField(QStringLiteral("Completed"), true);
                rs->setField(QStringLiteral("TotalTime"), 480 + attempt);
            }
        };
        const QString expected =
            adding ? QStringLiteral("Couldn't save the record, table locked by another user")
                   : QStringLiteral("Couldn't update the record, table locked by another user");
        // Cancel: nothing is written.
        {
            // No answer is prepared, so the prompter gives its default, Cancel. The block ends
            // this prompter before the next one registers itself.
            TestPrompter prompter;
            stage(0);
            QVERIFY(!bGuardedUpdate(*rs, nullptr));
            QCOMPARE(prompter.texts, QStringList{expected});
            QCOMPARE(prompter.titles, QStringList{QStringLiteral("Error!")});
            QCOMPARE(prompter.styles, QList<int>{kRetryCancel});
        }
        // Retry after the other user has finished saves.
        {
            TestPrompter prompter;
            prompter.answers = {kAnswerFirst};
            // Letting go of the lock here puts the release between the question and the Retry.
            // Released earlier, the save would succeed without asking; left in place, the Retry
            // would meet the lock again and be answered with Cancel.
            prompter.beforeAnswer = [&] { other->rollback(); };
            stage(1);
            QVERIFY(bGuardedUpdate(*rs, nullptr));
            QCOMPARE(prompter.texts, QStringList{expected});
        }
        // A fresh connection sees what was committed, not what the saving connection still holds
        // in its set.
        auto check = scratch.open();
        // An add leaves the original row and the new one, 2 in all. Had the cancelled attempt been
        // written as well there would be 3.
        QCOMPARE(count(*check, QStringLiteral("SELECT count(*) FROM HoursWorked")), adding ? 2 : 1);
        QCOMPARE(count(*check, QStringLiteral("SELECT max(TotalTime) FROM HoursWorked")),
                 adding ? 451 : 481);
    }

    // Two connections that wait for each other: the server ends the wait of one of them as a
    // deadlock, and its guarded save offers Retry as for a lock; Retry, once the other has
    // finished, saves.
    void guardedSaveMeetsDeadlock()
    {
        // Needs a server that detects a circle of waiting connections and breaks it, which is a
        // PostgreSQL feature, so the test names its engine itself instead of taking rows.
        if (!ScratchDatabase::postgresConfigured())
            QSKIP("needs the PostgreSQL test server");
        ScratchDatabase scratch(QStringLiteral("postgresql"));
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        auto mine = scratch.open();
        auto rs = openOneRecord(*mine);
        QVERIFY(rs && rs->count() == 1);
        // Fetched before the thread starts, so the other connection can look this one up in
        // pg_locks and see when it begins to wait.
        const QVariant minePid = mine->scalar(QStringLiteral("SELECT pg_backend_pid()"));

        // The other user holds the row, waits until this save waits for it, then asks for the
        // table, which this save's own update holds against it.
        std::atomic<bool> holding{false}, sawWait{false}, gotTable{false};
        // Lets the main thread decide when the other transaction ends. The future is taken while
        // the thread's function is being built, so it exists before the thread runs.
        std::promise<void> release;
        // Opens its own connection inside the thread, because a Qt SQL connection may be used only
        // in the thread that created it. The flags are atomic as both threads use them.
        std::thread other([&, done = release.get_future()] {
            auto db = scratch.open();
            // Setting TotalTime to itself changes no value but locks the row until the transaction
            // ends. If any step fails the thread returns with holding still false, and the wait in
            // the main thread runs out and fails the test.
            if (!db || !db->beginWrite() ||
                !db->execute(QStringLiteral("UPDATE HoursWorked SET TotalTime = TotalTime")))
                return;
            holding = true;
            // A lock entry that is not granted means the guarded save is now waiting for the row.
            // Asking for the table before that would find no circle, since the save's own update
            // would not yet hold anything.
            sawWait = QTest::qWaitFor(
                [&] {
                    return db->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE pid = ? "
                                                     "AND NOT granted"),
                                      {minePid})
                               .toInt() > 0;
                },
                20000);
            // SHARE mode conflicts with the table lock that the save's UPDATE took before it
            // stopped at the row. Each side now waits for the other. The test expects the server
            // to end the save's wait, so this statement then succeeds and gotTable becomes true.
            gotTable = db->execute(QStringLiteral("LOCK TABLE HoursWorked IN SHARE MODE"));
            // Keeps the row locked until the prompter has been asked. The rollback then frees it
            // and leaves the row as it was, so the Retry finds no change by another user.
            done.wait();
            db->rollback();
        });
        // Covers the early returns of QVERIFY: destroying a std::thread that is still joinable
        // ends the program. After beforeAnswer has released and joined the thread, joinable() is
        // false and this does nothing, which matters because setting the promise a second time
        // would throw. It must be declared after the thread and the promise so that it is
        // destroyed before them.
        struct Join
        {
            std::thread& t;
            std::promise<void>& release;
            ~Join()
            {
                if (t.joinable()) {
                    release.set_value();
                    t.join();
                }
            }
        } join{other, release};
        // Starts the save only once the row is locked. Otherwise it could finish first and no
        // deadlock would arise.
        QVERIFY(QTest::qWaitFor([&] { return holding.load(); }, 20000));

        TestPrompter prompter;
        QString refusal;
        prompter.answers = {kAnswerFirst};
        // The order counts. The error text is copied before the Retry can replace it, then the
        // thread is released, and join() returns only after its rollback, so the Retry finds the
        // row free.
        prompter.beforeAnswer = [&] {
            refusal = rs->lastErrorText();
            release.set_value();
            other.join();
        };
        QVERIFY(bGuardedEdit(*rs, nullptr));
        rs->setField(QStringLiteral("TotalTime"), 480);
        QVERIFY(bGuardedUpdate(*rs, nullptr));
        // These two show that the circle was really built: the other side saw this save waiting
        // and then got the table. Without them a plain lock could pass for a deadlock, as the user
        // sees the same message for both.
        QVERIFY(sawWait);
        QVERIFY(gotTable);
        QVERIFY2(refusal.contains(QLatin1String("deadlock")), qPrintable(refusal));
        QCOMPARE(prompter.texts, QStringList{QStringLiteral(
                                     "Couldn't update the record, table locked by another user")});
        QCOMPARE(prompter.styles, QList<int>{kRetryCancel});
        QCOMPARE(count(*mine, QStringLiteral("SELECT max(TotalTime) FROM HoursWorked")), 480);
    }

    void guardedSaveOfChangedRow_data() { addEngineRows(); }
    void guardedSaveOfChangedRow()
    {
        ZEL_SCRATCH(scratch);
        // Runs through three ways of meeting another user's change: a save that is given up, a
        // save and a delete that are retried, and a delete of a row that is gone.
        auto mine = scratch.open();
        auto other = scratch.open();
        QVERIFY(mine->execute(
            QStringLiteral("INSERT INTO UserInfo (UserId, Name) VALUES ('001', 'Abbott, Mara')")));
        // Opened before the other user's update, so the set holds the old name when the edit
        // begins. The row is already out of date then, and it is the save that has to notice it.
        auto rs = mine->openSet(QStringLiteral("SELECT * FROM UserInfo WHERE UserId = ?"), {"001"},
                                QStringLiteral("UserInfo"), QStringLiteral("UserId"));
        QVERIFY(other->execute(QStringLiteral(
            "UPDATE UserInfo SET Name = 'Abbott-Reyes, Mara' WHERE UserId = '001'")));

        TestPrompter prompter;
        QVERIFY(bGuardedEdit(*rs, nullptr));
        rs->setField(QStringLiteral("Name"), QStringLiteral("Abbott, M."));
        // No answer is prepared, so the question is declined, and the name read back below must be
        // the other user's.
        QVERIFY(!bGuardedUpdate(*rs, nullptr));
        QCOMPARE(prompter.texts,
                 QStringList{
                     QStringLiteral("Another user has changed the record while you were editing")});
        QCOMPARE(mine->scalar(QStringLiteral("SELECT Name FROM UserInfo")).toString(),
                 QStringLiteral("Abbott-Reyes, Mara"));

        // Retry, knowingly, writes over the other user's change.
        QVERIFY(bGuardedEdit(*rs, nullptr));
        rs->setField(QStringLiteral("Name"), QStringLiteral("Abbott, M."));
        // This change touches Phone1 while the save writes Name. Falling between the edit and the
        // save, it concerns a column that the save does not set.
        QVERIFY(other->execute(
            QStringLiteral("UPDATE UserInfo SET Phone1 = '555' WHERE UserId = '001'")));
        prompter.answers = {kAnswerFirst};
        QVERIFY(bGuardedUpdate(*rs, nullptr));
        QCOMPARE(mine->scalar(QStringLiteral("SELECT Name FROM UserInfo")).toString(),
                 QStringLiteral("Abbott, M."));

        // A delete of a row changed meanwhile: told, and Retry deletes the row as it now stands.
        QVERIFY(other->execute(
            QStringLiteral("UPDATE UserInfo SET Phone2 = '777' WHERE UserId = '001'")));
        // Messages pile up in the prompter over the whole test, so the list is emptied before a
        // step that compares it with exactly one message.
        prompter.texts.clear();
        prompter.answers = {kAnswerFirst};
        QVERIFY(bGuardedDelete(*rs, nullptr));
        QCOMPARE(prompter.texts,
                 QStringList{
                     QStringLiteral("Another user has changed the record while you were editing")});
        QCOMPARE(mine->scalar(QStringLiteral("SELECT count(*) FROM UserInfo")).toInt(), 0);
        // The delete took the table's one row, so a new one is stored and read into the set.
        // Without a current row the next delete would end in the general message "Error deleting
        // record." and not in the one about a changed record.
        QVERIFY(mine->execute(
            QStringLiteral("INSERT INTO UserInfo (UserId, Name) VALUES ('001', 'Abbott, Mara')")));
        QVERIFY(rs->requery());

        // A row deleted meanwhile: the delete reports the change, not success.
        QVERIFY(other->execute(QStringLiteral("DELETE FROM UserInfo")));
        prompter.texts.clear();
        // Deleting a row that is already gone affects nothing, which must count as a change by
        // another user. The prompter has no answer left, so the question is declined and the
        // result is false.
        QVERIFY(!bGuardedDelete(*rs, nullptr));
        QCOMPARE(prompter.texts,
                 QStringList{
                     QStringLiteral("Another user has changed the record while you were editing")});
    }

    void generalFailureMessages()
    {
        ScratchDatabase scratch;
        auto db = scratch.open();
        // Opened while the table is empty and not read again afterwards. The set therefore knows
        // nothing of the row inserted next: the add only fails at the save, and the delete at the
        // end has no row to work on.
        auto rs = db->openSet(QStringLiteral("SELECT * FROM UserInfo"), {},
                              QStringLiteral("UserInfo"), QStringLiteral("UserId"));
        TestPrompter prompter;
        // A second row with the same key is none of the lock conditions.
        QVERIFY(
            db->execute(QStringLiteral("INSERT INTO UserInfo (UserId, Name) VALUES ('001', 'A')")));
        QVERIFY(bGuardedAddNew(*rs, nullptr));
        rs->setField(QStringLiteral("UserId"), QStringLiteral("001"));
        QVERIFY(!bGuardedUpdate(*rs, nullptr));
        QCOMPARE(prompter.texts, QStringList{QStringLiteral("Error updating record.")});
        // Deleting with no current row.
        prompter.texts.clear();
        QVERIFY(!bGuardedDelete(*rs, nullptr));
        QCOMPARE(prompter.texts, QStringList{QStringLiteral("Error deleting record.")});
    }

    // Files that are not ours (or are newer than this program) are refused after reading only:
    // their bytes and the folder's contents stay exactly as they were.
    void badFilesNeverOpenOrChange_data()
    {
        // Holds either raw bytes to write into the file or a word that chooses how the test builds
        // it, such as "newer" or "missing". A new word needs its own branch in the test, or it is
        // written to the file as plain text.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("reason"); // the start of the refusal's text, when it matters
        QTest::newRow("empty") << QByteArray() << int(OpenFailure::NotOurs) << QString();
        // The length is given because it takes in the literal's closing zero byte: 2 bytes, 27
        // characters of text and the zero make 30.
        QTest::newRow("random bytes") << QByteArray("\x13\x37garbage that is no database", 30)
                                      << int(OpenFailure::NotOurs) << QString();
        QTest::newRow("other SQLite file")
            << QByteArray("other") << int(OpenFailure::NotOurs) << "Not a Zelmora database.";
        // Reading a database in WAL mode through SQLite can create -wal and -shm files next to it.
        // This row makes sure that a refusal leaves none behind, which the comparison of the
        // folder listing would show.
        QTest::newRow("other SQLite file in WAL mode")
            << QByteArray("other-wal") << int(OpenFailure::NotOurs) << "Not a Zelmora database.";
        // A SchemaInfo table with a version in it is not enough to be recognised. The expected
        // text stops just before the name of a table.
        QTest::newRow("a SchemaInfo table alone")
            << QByteArray("schemainfo-only") << int(OpenFailure::NotOurs)
            << "Not a Zelmora database: the table ";
        QTest::newRow("ours without a version row")
            << QByteArray("no-version") << int(OpenFailure::NotOurs)
            << "Not a Zelmora database: it records no schema version.";
        // One above what the program knows, so the row stays right when kSchemaVersion is raised.
        QTest::newRow("newer version")
            << QByteArray("newer") << int(OpenFailure::NewerSchema)
            << QStringLiteral("The database has schema version %1; this program knows versions "
                              "up to %2.")
                   .arg(kSchemaVersion + 1)
                   .arg(kSchemaVersion);
        // Named as exactly that, with the file and what is missing.
        QTest::newRow("read-only")
            << QByteArray("ours-readonly") << int(OpenFailure::ReadOnly) << "The database file ";
        QTest::newRow("missing") << QByteArray("missing") << int(OpenFailure::Missing) << QString();
    }
    void badFilesNeverOpenOrChange()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, failure);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.zmr"));
        // Builds the file through a Qt connection of its own, apart from the Database class under
        // test. The inner block matters: the connection object and its queries must be gone before
        // removeDatabase(), or Qt warns that the connection is still in use.
        auto build = [&](const QStringList& statements) {
            {
                QSqlDatabase s =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
                s.setDatabaseName(path);
                QVERIFY(s.open());
                for (const QString& st : statements)
                    QVERIFY2(QSqlQuery(s).exec(st), qPrintable(st));
                s.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("other"));
        };
        if (content == "other") {
            build({QStringLiteral("CREATE TABLE Stuff (x)")});
        } else if (content == "other-wal") {
            build({QStringLiteral("PRAGMA journal_mode=WAL"),
                   QStringLiteral("CREATE TABLE Stuff (x)")});
        } else if (content == "schemainfo-only") {
            build({QStringLiteral("CREATE TABLE SchemaInfo (Version INTEGER)"),
                   QStringLiteral("INSERT INTO SchemaInfo VALUES (1)")});
        } else if (content == "no-version" || content == "newer") {
            // Starts from a complete database and spoils just the version, so the refusal can have
            // no other cause than the missing or too high number.
            QVERIFY(createDatabaseFile(path));
            build(
                {content == "newer"
                     ? QStringLiteral("UPDATE SchemaInfo SET Version = %1").arg(kSchemaVersion + 1)
                     : QStringLiteral("DELETE FROM SchemaInfo")});
        } else if (content == "ours-readonly") {
            QVERIFY(createDatabaseFile(path));
            // Read permission for owner and group is 0440 in octal, the figure the refusal's text
            // has to contain.
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        } else if (content != "missing") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // Taken after the file is finished and before the open under test. For the missing file it
        // stays empty and is not used.
        QByteArray before;
        if (QFile f(path); f.open(QIODevice::ReadOnly))
            before = f.readAll();
        // Hidden files are listed too, so a lock or temporary file with a leading dot would also
        // be noticed.
        const QStringList folderBefore = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        // Starts as None, so a refusal that gives no reason fails the comparison below.
        OpenFailure why = OpenFailure::None;
        QString text;
        QVERIFY(!Database::open(path, OpenOptions{}, &text, &why));
        QCOMPARE(int(why), failure);
        QVERIFY2(text.startsWith(reason), qPrintable(text));
        if (why == OpenFailure::ReadOnly)
            QVERIFY2(text.contains(QDir::toNativeSeparators(path)) &&
                         text.contains(QLatin1String("read only")) &&
                         text.contains(QLatin1String("0440")),
                     qPrintable(text));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), folderBefore);
        // For the missing file the folder comparison has already shown that opening did not create
        // it, so there are no bytes to compare.
        if (content != "missing") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before);
        }
    }

    // A server database written by a newer program is refused too, naming both versions.
    // Statements are kept prepared on their connection and run again with new values. A kept
    // statement still being read is never run again underneath its reader, one read part way
    // holds no old view of the data, and once the connection is made again nothing of the old
    // one is used.
    void keptStatements_data() { addEngineRows(); }
    void keptStatements()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        QVERIFY(db);
        // One SQL text run three times with different values, which is the case that keeping a
        // statement prepared is meant for.
        for (int i = 1; i <= 3; ++i)
            QVERIFY(db->execute(QStringLiteral("INSERT INTO UserInfo (UserId, Name) VALUES (?, ?)"),
                                {QString::number(i), QStringLiteral("Name %1").arg(i)}));
        // The reads below share this exact text, so they compete for the same kept statement.
        // Several rows can match, and scalar() takes the first.
        const QString names =
            QStringLiteral("SELECT Name FROM UserInfo WHERE UserId >= ? ORDER BY UserId");
        // The server's driver streams one result at a time per connection: reads nest on files
        // only.
        if (!scratch.isPostgres()) {
            // The outer read stands on row 1 while the same text is run with '3'. If both used one
            // statement, the outer read would be standing on Name 3 afterwards with nothing to
            // follow; instead it must go on to Name 2.
            Database::Rows outer;
            QVERIFY(db->query(outer, names, {QStringLiteral("1")}));
            QVERIFY(outer.next());
            QCOMPARE(outer.value(0).toString(), QStringLiteral("Name 1"));
            QCOMPARE(db->scalar(names, {QStringLiteral("3")}).toString(), QStringLiteral("Name 3"));
            QVERIFY(outer.next());
            QCOMPARE(outer.value(0).toString(), QStringLiteral("Name 2"));
        }
        QCOMPARE(db->scalar(names, {QStringLiteral("2")}).toString(), QStringLiteral("Name 2"));

        // Another user's row shows on the next read, after one that stopped part way.
        {
            // Reads one of three rows and then drops the reader. A statement left active in SQLite
            // would keep its view of the data from before the insert that follows.
            Database::Rows partly;
            QVERIFY(db->query(partly, names, {QStringLiteral("1")}));
            QVERIFY(partly.next());
        }
        auto other = scratch.open();
        // The key '0' sorts before '1', so the read from '0' onwards must return the new row
        // first. An old view would give Name 1.
        QVERIFY(other->execute(QStringLiteral("INSERT INTO UserInfo (UserId, Name) VALUES ('0', "
                                              "'Name 0')")));
        QCOMPARE(db->scalar(names, {QStringLiteral("0")}).toString(), QStringLiteral("Name 0"));

        if (!scratch.isPostgres())
            return;
        // The server holds the statement once, however often it ran.
        const QString held = QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements WHERE "
                                            "statement LIKE '%UserId >= $1%'");
        // The driver sends the ? placeholder to the server as $1, so that is the form to search
        // for.
        QCOMPARE(count(*db, held), 1);
        // Read while the connection still lives. The other connection then ends it, and
        // pg_terminate_backend() returns true once the signal has been sent.
        const QVariant pid = db->scalar(QStringLiteral("SELECT pg_backend_pid()"));
        QVERIFY(other->scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid.toInt()})
                    .toBool());
        // The read that meets the dead connection fails and gives an invalid value. The one after
        // it must work again without any action by the caller.
        QVERIFY(!db->scalar(names, {QStringLiteral("2")}).isValid());
        QVERIFY(db->connectionLost() || db->connectionLosses() > 0);
        QCOMPARE(db->scalar(names, {QStringLiteral("2")}).toString(), QStringLiteral("Name 2"));
        QVERIFY(!db->connectionLost());
        // Prepared statements belong to a server session and vanish with it. Finding one here
        // means that the text was prepared again, once, on the new connection.
        QCOMPARE(count(*db, held), 1);
    }

    // A statement the caller holds is prepared once and run with new values again and again.
    // A run that fails is classified as execute() classifies it, and a statement that failed,
    // or went, inside a transaction is freed after it; on a server a lost connection is
    // reported as for execute(), and the next run prepares the statement on the new one.
    void heldStatements_data() { addEngineRows(); }
    void heldStatements()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open(300);
        auto other = scratch.open(300);
        QVERIFY(db && other);
        const bool pg = scratch.isPostgres();
        const QString insert = QStringLiteral("INSERT INTO UserInfo (UserId, Name) VALUES (?, ?) "
                                              "RETURNING Name");
        // Declared outside the blocks so that this one statement lives through a commit, a failed
        // run with its rollback, another user's lock and a lost connection.
        Database::Statement ins(*db, insert);
        {
            // Without commit() the transaction is rolled back when the block ends, which the
            // failing block further down makes use of.
            WriteTransaction tx(*db);
            for (int i = 1; i <= 3; ++i) {
                int affected = 0;
                QVERIFY2(db->execute(ins, {QString::number(i), QStringLiteral("Name %1").arg(i)},
                                     &affected),
                         qPrintable(db->lastErrorText()));
                QVERIFY(ins.next());
                QCOMPARE(ins.value(0).toString(), QStringLiteral("Name %1").arg(i));
                // RETURNING makes the insert produce a row. The result is closed before the
                // statement runs again and before the commit.
                ins.finish();
            }
            QVERIFY(tx.commit());
        }
        QCOMPARE(count(*other, QStringLiteral("SELECT COUNT(*) FROM UserInfo")), 3);
        // The pattern is bound as a value, so this query's own text does not contain the words
        // searched for and it does not count itself.
        const QString heldOnServer =
            QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements WHERE statement LIKE ?");
        if (pg)
            QCOMPARE(count(*db, heldOnServer, {QStringLiteral("%INSERT INTO UserInfo%")}), 1);

        // A key used twice fails inside the transaction; a statement that ran before it and
        // goes before the rollback is freed after it.
        {
            // The statement named read is declared after the transaction and is therefore
            // destroyed before the rollback. By then the duplicate key has failed, and PostgreSQL
            // refuses further commands in a failed transaction, freeing a statement included. The
            // release has to wait until the rollback is done, and the count of 0 below shows that
            // it happened.
            WriteTransaction tx(*db);
            Database::Statement read(*db,
                                     QStringLiteral("SELECT Name FROM UserInfo WHERE UserId = ?"));
            QVERIFY(db->execute(read, {QStringLiteral("1")}));
            QVERIFY(read.next());
            read.finish();
            QVERIFY(!db->execute(ins, {QStringLiteral("2"), QStringLiteral("Twice")}));
            QCOMPARE(db->lastConflict(), Conflict::Other);
            QVERIFY(!db->lastErrorText().isEmpty());
        }
        if (pg)
            QCOMPARE(count(*db, heldOnServer, {QStringLiteral("%SELECT Name FROM UserInfo%")}), 0);
        // The same statement that failed on the duplicate key must run again once the transaction
        // is over.
        QVERIFY2(db->execute(ins, {QStringLiteral("4"), QStringLiteral("Name 4")}),
                 qPrintable(db->lastErrorText()));
        ins.finish();

        // Another user's lock: the same conflict as execute() reports for the same write.
        QVERIFY(other->beginWrite());
        if (pg)
            QVERIFY(other->execute(QStringLiteral("LOCK TABLE UserInfo IN EXCLUSIVE MODE")));
        const QVariantList five{QStringLiteral("5"), QStringLiteral("Name 5")};
        QVERIFY(!db->execute(ins, five));
        // Kept aside at once, because the next execute() sets lastConflict() anew. The same insert
        // is then run as plain text, and both ways have to report the same conflict.
        const Conflict held = db->lastConflict();
        QVERIFY(!db->execute(insert, five));
        QCOMPARE(held, db->lastConflict());
        QCOMPARE(held, Conflict::LockedOnUpdate);
        other->rollback();
        // Nothing was written by the two refused runs, so key 5 is still free once the lock is
        // gone.
        QVERIFY2(db->execute(ins, five), qPrintable(db->lastErrorText()));
        ins.finish();
        if (!pg)
            return;

        // The server ends the connection: reported lost, then made again for the next run.
        const quint64 losses = db->connectionLosses();
        const QVariant pid = db->scalar(QStringLiteral("SELECT pg_backend_pid()"));
        QVERIFY(other->scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid.toInt()})
                    .toBool());
        const QVariantList six{QStringLiteral("6"), QStringLiteral("Name 6")};
        // The run that finds the connection gone reports the loss and writes nothing. The second
        // run uses the same key 6 and would fail as a duplicate if the first had gone through.
        QVERIFY(!db->execute(ins, six));
        QCOMPARE(db->lastConflict(), Conflict::ConnectionLost);
        QVERIFY(db->connectionLosses() > losses);
        QVERIFY2(db->execute(ins, six), qPrintable(db->lastErrorText()));
        QVERIFY(ins.next());
        QCOMPARE(ins.value(0).toString(), QStringLiteral("Name 6"));
        ins.finish();
        QCOMPARE(count(*db, heldOnServer, {QStringLiteral("%INSERT INTO UserInfo%")}), 1);
        // Keys 1 to 3 came from the committed loop, then 4, 5 and 6 one at a time, so 6 rows in
        // all. The refused runs left none.
        QCOMPARE(count(*other, QStringLiteral("SELECT COUNT(*) FROM UserInfo")), 6);
    }

    void newerServerDatabaseRefused()
    {
        if (!ScratchDatabase::postgresConfigured())
            QSKIP("needs the PostgreSQL test server");
        ScratchDatabase scratch(QStringLiteral("postgresql"));
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        {
            // The block closes this connection before the database is opened again, so the new
            // version is met by a fresh open.
            auto db = scratch.open();
            QVERIFY(db->execute(QStringLiteral("UPDATE SchemaInfo SET Version = ?"),
                                {kSchemaVersion + 1}));
        }
        QString text;
        OpenFailure why = OpenFailure::None;
        // Calls Database::open() directly with the scratch database's location and options,
        // because the test needs the reason and the text of the refusal.
        QVERIFY(!Database::open(scratch.location(), scratch.options(), &text, &why));
        QCOMPARE(int(why), int(OpenFailure::NewerSchema));
        QVERIFY2(text.contains(QString::number(kSchemaVersion + 1)) &&
                     text.contains(QString::number(kSchemaVersion)),
                 qPrintable(text));
    }

    // A database of the first version, written before wrong passwords were counted, is
    // brought to the current version when it is opened, and takes the counts afterwards.
    void firstVersionOpensMigrated_data() { addEngineRows(); }
    void firstVersionOpensMigrated()
    {
        ZEL_SCRATCH(scratch);
        {
            auto db = scratch.open();
            // The database is made at the current version, so what later versions added is taken
            // away first and the version number set back last. The open after this block sees
            // version 1 and runs the steps up to kSchemaVersion.
            QVERIFY(undoAuditStep(*db));
            QVERIFY(db->execute(QStringLiteral("DROP TABLE PasswordFailures")));
            QVERIFY(db->execute(QStringLiteral("UPDATE SchemaInfo SET Version = 1")));
        }
        auto db = scratch.open();
        QVERIFY(db);
        QCOMPARE(count(*db, QStringLiteral("SELECT Version FROM SchemaInfo")), kSchemaVersion);
        // Proves that the dropped table is back and takes rows, which the version number alone
        // would not show.
        QVERIFY(db->execute(
            QStringLiteral("INSERT INTO PasswordFailures (UserId, Failures) VALUES ('101', 1)")));
    }

    // A database from before whole prints were kept: every enrolled finger keeps its row, its
    // template and picture, and reads as made by the template reader.
    void templatesSurvivePrintColumns_data() { addEngineRows(); }
    void templatesSurvivePrintColumns()
    {
        ZEL_SCRATCH(scratch);
        {
            auto db = scratch.open();
            // Puts the table back to its shape before the ReaderType and ReaderPrint columns. The
            // rows are stored in that shape, so they pass through the migration when the database
            // is opened again.
            QVERIFY(undoReaderPrintStep(*db));
            // Covers a picture with bytes, one made of zero bytes and one that is NULL. The last
            // two must stay different.
            QVERIFY(db->execute(QStringLiteral("INSERT INTO Template (UserId, FingerId, Template, "
                                               "BitmapPicture) VALUES ('101', 2, 'a', ?), "
                                               "('101', 7, 'b', ?), ('102', 2, 'c', NULL)"),
                                {QByteArray("\x01\x02"), QByteArray(3, '\0')}));
        }
        auto db = scratch.open();
        QVERIFY(db);
        QCOMPARE(count(*db, QStringLiteral("SELECT Version FROM SchemaInfo")), kSchemaVersion);
        QSqlQuery q;
        QVERIFY(db->query(q, QStringLiteral("SELECT UserId, FingerId, Template, BitmapPicture, "
                                            "ReaderType, ReaderPrint FROM Template ORDER BY "
                                            "UserId, FingerId")));
        QStringList rows;
        while (q.next())
            rows << QStringLiteral("%1/%2/%3/%4/%5/%6")
                        .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                             QString::fromLatin1(q.value(3).toByteArray().toHex()),
                             q.value(4).isNull() ? QStringLiteral("null") : QStringLiteral("set"),
                             q.value(5).isNull() ? QStringLiteral("null") : QStringLiteral("set"));
        // Each row reads UserId/FingerId/Template/picture in hex/ReaderType/ReaderPrint. Three
        // zero bytes show as 000000, while the NULL picture leaves nothing between its slashes.
        QCOMPARE(rows, (QStringList{"101/2/a/0102/null/null", "101/7/b/000000/null/null",
                                    "102/2/c//null/null"}));
    }

    // A database from before clock times kept their UTC offset: each time takes the offset the
    // site's zone gave it then (this machine's zone, which the site is now named by), so a
    // night over the autumn change keeps its nine hours.
    void offsetsFromTheSiteZone_data() { addEngineRows(); }
    void offsetsFromTheSiteZone()
    {
        // Has to be in place before the database is opened again, since the migration takes the
        // offsets from the machine's zone. It stays in force until the test ends.
        const ZoneScope machine("America/New_York");
        ZEL_SCRATCH(scratch);
        {
            auto db = scratch.open();
            QVERIFY(undoSiteTimeStep(*db));
            QVERIFY(db->execute(QStringLiteral("INSERT INTO Config (UserDigits) VALUES (3)")));
            // The second record spans the autumn change: 22:00 to 06:00 is eight hours by the
            // clock, and the repeated hour makes it nine, hence 540 minutes. The others cover
            // summer, a record still open and a Type 1 entry in winter.
            QVERIFY(db->execute(QStringLiteral(
                "INSERT INTO HoursWorked (UserId, Type, TimeIn, TimeOut, Completed, Paid, "
                "TotalTime) VALUES ('101', 0, '2026-07-01 08:00:00', '2026-07-01 16:00:00', TRUE, "
                "TRUE, 480), ('101', 0, '2026-10-31 22:00:00', '2026-11-01 06:00:00', TRUE, TRUE, "
                "540), ('102', 0, '2026-12-01 08:00:00', NULL, FALSE, TRUE, NULL), ('102', 1, "
                "'2026-12-02 00:00:00', NULL, TRUE, TRUE, 480)")));
        }
        auto db = scratch.open();
        QVERIFY(db);
        QCOMPARE(count(*db, QStringLiteral("SELECT Version FROM SchemaInfo")), kSchemaVersion);
        QCOMPARE(db->scalar(QStringLiteral("SELECT SiteTimeZone FROM Config")).toString(),
                 QStringLiteral("America/New_York"));
        QSqlQuery q;
        QVERIFY(db->query(q, QStringLiteral("SELECT TimeInOffset, TimeOutOffset FROM HoursWorked "
                                            "ORDER BY TimeIn")));
        QStringList rows;
        while (q.next())
            rows << QStringLiteral("%1 %2").arg(q.value(0).toString(), q.value(1).isNull()
                                                                           ? QStringLiteral("-")
                                                                           : q.value(1).toString());
        // Offsets are minutes from UTC: -240 in summer time and -300 in standard time. The night
        // of the change begins at -240 and ends at -300. A record without TimeOut gets no offset
        // for it, shown as a dash.
        QCOMPARE(rows, (QStringList{"-240 -240", "-240 -300", "-300 -", "-300 -"}));
    }

    // A database from before lunch minutes were kept with the mark: marked records take the
    // employee's present lunch, unmarked ones none; the standard Time Card is renewed over the
    // rule of pay with its answered dates kept, and a report the administrator changed stays.
    void lunchMarksKeepTheirMinutes_data() { addEngineRows(); }
    void lunchMarksKeepTheirMinutes()
    {
        ZEL_SCRATCH(scratch);
        {
            auto db = scratch.open();
            QVERIFY(undoLunchStep(*db));
            // Ann has a lunch of 30 minutes and Bo has none recorded. Both get a marked record
            // below, so the migration meets a mark that has no minutes behind it.
            QVERIFY(db->execute(QStringLiteral(
                "INSERT INTO UserInfo (UserId, Name, LunchPunchOut, LunchDuration) VALUES "
                "('101', 'Ann', FALSE, 30), ('102', 'Bo', FALSE, NULL)")));
            QVERIFY(db->execute(QStringLiteral(
                "INSERT INTO HoursWorked (UserId, Type, TimeIn, Completed, Paid, TotalTime, "
                "Lunch) VALUES ('101', 0, '1996-03-04 08:00:00', TRUE, TRUE, 480, TRUE), "
                "('101', 0, '1996-03-05 08:00:00', TRUE, TRUE, 240, FALSE), "
                "('102', 0, '1996-03-04 08:00:00', TRUE, TRUE, 480, TRUE)")));
            QVERIFY(db->execute(QStringLiteral(
                "INSERT INTO Reports (ReportName, FileName) VALUES ('Time Card', 'TimeCard'), "
                "('Hours Summary', 'MySummary')")));
            // Gives each report one expression. The one of TimeCard should be replaced by the
            // standard list, while the one of MySummary should remain.
            QVERIFY(db->execute(
                QStringLiteral("INSERT INTO ExpressionList (ReportId, Expression) SELECT ReportId, "
                               "'UserInfo.Name' FROM Reports")));
            QVERIFY(db->execute(QStringLiteral(
                "INSERT INTO Variables (ReportId, VarName, VarType, DefaultValue) SELECT "
                "ReportId, 'Start Date', 2, '3/1/1996' FROM Reports WHERE FileName = "
                "'TimeCard'")));
        }
        auto db = scratch.open();
        QVERIFY(db);
        QCOMPARE(count(*db, QStringLiteral("SELECT Version FROM SchemaInfo")), kSchemaVersion);
        QSqlQuery q;
        QVERIFY(db->query(q, QStringLiteral("SELECT h.UserId, h.TotalTime, h.LunchMinutes, "
                                            "p.PaidMinutes FROM HoursWorked h JOIN PayHours p "
                                            "ON p.HoursWorkedId = h.HoursWorkedId ORDER BY "
                                            "h.UserId, h.TimeIn")));
        QStringList rows;
        while (q.next())
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(q.value(0).toString())
                        .arg(q.value(1).toInt())
                        .arg(q.value(2).isNull() ? QStringLiteral("-") : q.value(2).toString())
                        .arg(q.value(3).toInt());
        // Paid minutes are the total less the lunch: 480 - 30 = 450 for Ann's marked record. Her
        // unmarked 240 stays whole, and so does Bo's 480, where the mark has no minutes to take
        // off.
        QCOMPARE(rows, (QStringList{"101 480 30 450", "101 240 - 240", "102 480 - 480"}));
        const auto expressions = [&](const char* file) {
            return count(*db,
                         QStringLiteral("SELECT COUNT(*) FROM ExpressionList e JOIN Reports r ON "
                                        "r.ReportId = e.ReportId WHERE r.FileName = ?"),
                         {QLatin1String(file)});
        };
        QCOMPARE(expressions("MySummary"), 1);
        // The single placeholder expression has given way to the longer standard list. The exact
        // number is left open so that the report may change.
        QVERIFY(expressions("TimeCard") > 10);
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM ExpressionList WHERE Expression "
                                           "= 'PayHours.PaidMinutes'")),
                 1);
        QVERIFY(db->query(q, QStringLiteral("SELECT VarName, DefaultValue FROM Variables ORDER BY "
                                            "VariableId")));
        QStringList vars;
        while (q.next())
            vars << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        // The start date keeps the answer stored before the migration, and the end date is added
        // with the renewed report. Its value is not checked.
        QCOMPARE(vars.size(), 2);
        QCOMPARE(vars.first(), QStringLiteral("Start Date=3/1/1996"));
        QVERIFY(vars.last().startsWith(QLatin1String("End Date=")));
    }

    // An older database is brought up step by step in one transaction: a step that fails leaves
    // it as it was.
    void olderSchemaMigratesInOneTransaction_data() { addEngineRows(); }
    void olderSchemaMigratesInOneTransaction()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        // Steps made up for this test, numbered on from the current version, so that the test does
        // not depend on what the real steps do.
        const SchemaStep addExtra{kSchemaVersion + 1,
                                  QStringLiteral("CREATE TABLE Extra (X INTEGER);"),
                                  QStringLiteral("CREATE TABLE Extra (X INTEGER);"),
                                  {QStringLiteral("Extra")}};
        // The statement is invalid on purpose. It comes second, so the table of the first step has
        // already been created in the transaction when it fails.
        const SchemaStep broken{kSchemaVersion + 2,
                                QStringLiteral("CREATE TABLE Nope (;"),
                                QStringLiteral("CREATE TABLE Nope (;"),
                                {}};
        // Before the step the database is older than a program that knows it, and still ours.
        SchemaCheck c = inspectSchema(*db, {addExtra}, kSchemaVersion + 1);
        QCOMPARE(int(c.verdict), int(SchemaCheck::Verdict::Older));
        QCOMPARE(c.version, kSchemaVersion);

        QString error;
        QVERIFY(!migrateSchema(*db, kSchemaVersion, {addExtra, broken}, &error));
        // The error has to name the step that failed, not the one that went through before it.
        QVERIFY(error.contains(QString::number(kSchemaVersion + 2)));
        QCOMPARE(count(*db, QStringLiteral("SELECT Version FROM SchemaInfo")), kSchemaVersion);
        QVERIFY(db->fieldNames(QStringLiteral("Extra")).isEmpty());

        // Creating Extra again works only if the failed attempt left no such table behind.
        QVERIFY2(migrateSchema(*db, kSchemaVersion, {addExtra}, &error), qPrintable(error));
        QCOMPARE(count(*db, QStringLiteral("SELECT Version FROM SchemaInfo")), kSchemaVersion + 1);
        // Lower case for the comparison, as SQLite keeps the X as written and PostgreSQL folds it
        // to x.
        QCOMPARE(db->fieldNames(QStringLiteral("Extra")).join(QLatin1Char(',')).toLower(),
                 QStringLiteral("x"));
        c = inspectSchema(*db, {addExtra}, kSchemaVersion + 1);
        QCOMPARE(int(c.verdict), int(SchemaCheck::Verdict::Current));
    }

    // A file in memory opens, with a warning that it will be lost at a restart.
    void memoryFileSystemWarns()
    {
        QTemporaryDir disk;
        const QString onDisk = disk.filePath(QStringLiteral("disk.zmr"));
        QVERIFY(createDatabaseFile(onDisk));
        // The first half needs a file on a real disk, so it is skipped where the temporary folder
        // is itself a memory file system.
        if (Database::isInMemory(onDisk))
            QSKIP("the temporary folder itself lies in memory");
        auto db = Database::open(onDisk, OpenOptions{});
        QVERIFY(db);
        QCOMPARE(db->warning(), QString());
        // On Linux /dev/shm is a file system in memory. Elsewhere the path is missing,
        // isWritable() gives false, and the second half is skipped.
        if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            QSKIP("no memory file system to try");
        QTemporaryDir memory(QStringLiteral("/dev/shm/zeltest-XXXXXX"));
        const QString inMemory = memory.filePath(QStringLiteral("memory.zmr"));
        QVERIFY(createDatabaseFile(inMemory));
        QVERIFY(Database::isInMemory(inMemory));
        // Being in memory is no reason to refuse the file: it opens, and the caller learns of the
        // risk from warning().
        auto mem = Database::open(inMemory, OpenOptions{});
        QVERIFY(mem);
        QVERIFY2(mem->warning().contains(QStringLiteral("will not survive a restart")),
                 qPrintable(mem->warning()));
    }
};

// The include after it brings in the code that moc generates for the Q_OBJECT class declared in
// this source. It must follow the class, which that code needs to see in full.
ZEL_TEST_MAIN(TestDatabase)
#include "tst_database.moc"
