// Reading and writing the defaults for new employees without a window.
#include "TestMain.h"

#include "AdminFixture.h"
#include "DefaultsStore.h"
#include "TestSupport.h"
#include "Workplace.h"

#include <QTest>

// Tests DefaultsStore directly: load returns the row as optionals together with the finger and
// template lists, and save takes a DefaultsChoice that names its finger and templates by text. The
// results are checked with defaultField and plain SQL on the same scratch database. The main
// concern is which columns a save writes, which it leaves alone, and how Null differs from false
// or 0.
class TestDefaultsStore : public QObject
{
    Q_OBJECT

private slots:
    void loadKeepsNullApart_data() { addEngineRows(); }
    void loadKeepsNullApart()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        DefaultsStore store(*db);
        DefaultsData d = store.load();
        QVERIFY(!d.haveRow);
        // These test for a missing value, not for false: without a row the optionals are empty.
        QVERIFY(!d.lunchClockOut && !d.usePassword && !d.week1Template);
        // The finger list does not depend on the row and is complete even when there is none.
        QCOMPARE(d.fingers.size(),
                 db->scalar(QStringLiteral("SELECT COUNT(*) FROM FingerType")).toInt());
        QCOMPARE(d.fingers.first().id, 1);
        QVERIFY(d.templates.isEmpty());

        // Evening is added first so that key order and name order differ; sorted by name, Day
        // would come first.
        const int evening = workplace::addTemplate(*db, QStringLiteral("Evening"));
        const int day = workplace::addTemplate(*db, QStringLiteral("Day"));
        // RestrictToSchedule, RestrictMinutes and Week2Template are left out on purpose and stay
        // Null for the checks below.
        QVERIFY(db->execute(QStringLiteral("INSERT INTO \"Default\" (LunchClockOut, LunchDuration, "
                                           "UsePassword, FingerId, Week1Template) "
                                           "VALUES (?, 45, ?, 7, ?)"),
                            {false, false, day}));
        d = store.load();
        QVERIFY(d.haveRow);
        // Comparing with a filled optional tells a stored false from a Null; a plain test for
        // false would accept both.
        QCOMPARE(d.lunchClockOut, std::optional<bool>(false));
        QCOMPARE(d.lunchDuration, std::optional<double>(45));
        QVERIFY(!d.restrictToSchedule); // Null: the tab leaves its box as it is
        QVERIFY(!d.restrictMinutes);
        QCOMPARE(d.usePassword, std::optional<bool>(false));
        QCOMPARE(d.fingerId, std::optional<int>(7));
        QCOMPARE(d.week1Template, std::optional<int>(day));
        QVERIFY(!d.week2Template);
        QCOMPARE(d.templates.size(), 2);
        QCOMPARE(d.templates[0].id, evening); // by key, not by name
        QCOMPARE(d.templates[0].name, QStringLiteral("Evening"));

        QVERIFY(db->execute(QStringLiteral("UPDATE \"Default\" SET Week2Template = 999")));
        // The argument is the number of the week. Only that field becomes 0, and week 1 keeps its
        // template.
        QVERIFY(store.clearWeekTemplate(2).ok);
        QCOMPARE(defaultField(*db, "Week2Template").toInt(), 0);
        QCOMPARE(defaultField(*db, "Week1Template").toInt(), day);
    }

    void saveAddsTheRowThenChangesIt_data() { addEngineRows(); }
    void saveAddsTheRowThenChangesIt()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        const int day = workplace::addTemplate(*db, QStringLiteral("Day"));
        DefaultsStore store(*db);

        DefaultsChoice c;
        // Stored the other way round: no subtraction becomes LunchClockOut true.
        c.subtractLunch = false;
        c.lunchMinutes = 30; // not written without the lunch choice
        c.restrict = true;
        c.restrictMinutes = 15;
        c.usePassword = false;
        // save turns names into keys: "Left Index" becomes 7, "Day" the key returned above, and
        // the single space 0.
        c.finger = QStringLiteral("Left Index");
        c.week1 = QStringLiteral("Day");
        c.week2 = QStringLiteral(" ");
        QVERIFY(store.save(c).ok);
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM \"Default\"")).toInt(), 1);
        QCOMPARE(defaultField(*db, "LunchClockOut").toBool(), true);
        // Null shows that the 30 minutes were really left out, not written as 0.
        QVERIFY(defaultField(*db, "LunchDuration").isNull());
        QCOMPARE(defaultField(*db, "RestrictToSchedule").toBool(), true);
        QCOMPARE(defaultField(*db, "RestrictMinutes").toInt(), 15);
        QCOMPARE(defaultField(*db, "UsePassword").toBool(), false);
        QCOMPARE(defaultField(*db, "FingerId").toInt(), 7);
        QCOMPARE(defaultField(*db, "Week1Template").toInt(), day);
        QCOMPARE(defaultField(*db, "Week2Template").toInt(), 0);

        // The second save changes the one row; what a choice leaves out stays as it was.
        c.subtractLunch = true;
        c.lunchMinutes = 45;
        c.restrict = false;
        // With restrict off the 99 is ignored and the stored 15 stays. In the same way the
        // password choice leaves FingerId at 7.
        c.restrictMinutes = 99;
        c.usePassword = true;
        // Unlike the minutes, an empty week name is written: it replaces the stored template with
        // 0.
        c.week1 = QString();
        QVERIFY(store.save(c).ok);
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM \"Default\"")).toInt(), 1);
        QCOMPARE(defaultField(*db, "LunchClockOut").toBool(), false);
        QCOMPARE(defaultField(*db, "LunchDuration").toInt(), 45);
        QCOMPARE(defaultField(*db, "RestrictToSchedule").toBool(), false);
        QCOMPARE(defaultField(*db, "RestrictMinutes").toInt(), 15);
        QCOMPARE(defaultField(*db, "FingerId").toInt(), 7);
        QCOMPARE(defaultField(*db, "Week1Template").toInt(), 0);

        // No finger chosen stores the "none" finger.
        c.usePassword = false;
        c.finger = QString();
        QVERIFY(store.save(c).ok);
        QCOMPARE(defaultField(*db, "FingerId").toInt(), 5);
    }

    void refusedSaveIsReported_data() { addEngineRows(); }
    void refusedSaveIsReported()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open(300);
        QVERIFY(
            db->execute(QStringLiteral("INSERT INTO \"Default\" (RestrictMinutes) VALUES (5)")));
        auto other = scratch.open();
        QVERIFY(other->beginWrite());
        // Holds a write on the row until the rollback. It writes the 5 already there, so only the
        // refused save could have changed the value.
        QVERIFY(other->execute(QStringLiteral("UPDATE \"Default\" SET RestrictMinutes = 5")));
        DefaultsChoice c;
        c.restrict = true;
        c.restrictMinutes = 20;
        const WriteResult r = DefaultsStore(*db).save(c);
        QVERIFY(!r.ok);
        QVERIFY(r.conflict == Conflict::LockedOnUpdate || r.conflict == Conflict::LockedOnSave);
        other->rollback();
        // Still 5 and not 20, so the refused save left nothing behind.
        QCOMPARE(defaultField(*db, "RestrictMinutes").toInt(), 5);
    }
};

ZEL_TEST_MAIN(TestDefaultsStore)
#include "tst_defaults_store.moc"
