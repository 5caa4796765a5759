// Reading and writing the Config row without a window.
#include "TestMain.h"

#include "AdminLogic.h"
#include "ConfigStore.h"
#include "Passwords.h"
#include "TestSupport.h"
#include "Workplace.h"

#include <QTest>

// Checks ConfigStore against a scratch database, and the two helpers that turn typed hours into
// minutes and back. The row has to be made with bEnsureConfigRow before anything is loaded or
// saved, since load() returns nothing without it. Three saves then share that one row, for the
// settings, the ID length and the administrator password, and each must leave the columns of the
// others alone. What they wrote is read back through load(), or with plain SQL where the stored
// form itself matters.
class TestConfigStore : public QObject
{
    Q_OBJECT

private slots:
    void loadReadsTheRow_data() { addEngineRows(); }
    void loadReadsTheRow()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        ConfigStore store(*db);
        QVERIFY(!store.load()); // no row yet

        QVERIFY(bEnsureConfigRow(*db));
        std::optional<ConfigValues> v = store.load();
        QVERIFY(v);
        // A new row has to hold the same values that firstRun() gives in code, so the two must be
        // changed together.
        const ConfigValues first = ConfigValues::firstRun();
        QCOMPARE(v->verificationThreshold, first.verificationThreshold);
        QCOMPARE(v->timeoutInterval, first.timeoutInterval);
        QCOMPARE(v->enrollmentScans, first.enrollmentScans);
        QCOMPARE(v->userDigits, first.userDigits);
        QCOMPARE(v->roundTimesTo, first.roundTimesTo);
        QCOMPARE(v->useAdminPassword, false);

        // A Null number reads as 0, below every range the tab clips to.
        QVERIFY(db->execute(QStringLiteral("UPDATE Config SET TimeoutInterval = NULL, "
                                           "TardyMinutes = 12, DisplayBitmap = ?"),
                            {true}));
        v = store.load();
        QVERIFY(v);
        // This field is a plain int and cannot tell Null from 0, unlike the optional thresholds
        // such as openRecordHours.
        QCOMPARE(v->timeoutInterval, 0);
        QCOMPARE(v->tardyMinutes, 12);
        QCOMPARE(v->displayBitmap, true);
    }

    void eachSaveWritesItsOwnColumns_data() { addEngineRows(); }
    // Gives the numbers different values, so that two columns swapped in the save or the load show
    // up. It then checks that the values belonging to other saves were ignored.
    void eachSaveWritesItsOwnColumns()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        QVERIFY(bEnsureConfigRow(*db));
        ConfigStore store(*db);

        ConfigValues shown = ConfigValues::defaultButton();
        shown.verificationThreshold = 120;
        shown.falseFingerThreshold = 7;
        shown.highSecurityThreshold = 150;
        shown.timeoutInterval = 22;
        shown.validationAttempts = 2;
        shown.enrollmentScans = 5;
        shown.displayBitmap = true;
        shown.roundTimesTo = 6;
        shown.hoursForLunch = 8;
        shown.tardyMinutes = 9;
        shown.openRecordHours = 10;
        shown.overtimeWeekMinutes = 2250;
        shown.userDigits = 11;         // not this save's column
        shown.useAdminPassword = true; // nor this
        QVERIFY(store.saveSettings(shown).ok);
        std::optional<ConfigValues> v = store.load();
        QVERIFY(v);
        QCOMPARE(v->verificationThreshold, 120);
        QCOMPARE(v->falseFingerThreshold, 7);
        QCOMPARE(v->highSecurityThreshold, 150);
        QCOMPARE(v->timeoutInterval, 22);
        QCOMPARE(v->validationAttempts, 2);
        QCOMPARE(v->enrollmentScans, 5);
        QCOMPARE(v->displayBitmap, true);
        QCOMPARE(v->roundTimesTo, 6);
        QCOMPARE(v->hoursForLunch, 8);
        QCOMPARE(v->tardyMinutes, 9);
        QCOMPARE(v->openRecordHours, std::optional<int>(10));
        QCOMPARE(v->overtimeWeekMinutes, std::optional<int>(2250));
        // Never set above, so it comes empty from defaultButton(). It has to return as no value
        // and not as 0, which would be a real threshold.
        QCOMPARE(v->overtimeDayMinutes, std::optional<int>()); // empty stays empty
        QCOMPARE(v->userDigits, ConfigValues::firstRun().userDigits);
        QCOMPARE(v->useAdminPassword, false);

        QCOMPARE(store.employeeCount(), 0);
        QVERIFY(store.saveUserDigits(6).ok);
        QCOMPARE(store.load()->userDigits, 6);
        // Saving the length must not touch the settings: the 22 from the first save is still
        // there.
        QCOMPARE(store.load()->timeoutInterval, 22);
        workplace::addEmployee(*db, QStringLiteral("000001"), QStringLiteral("Ann"));
        QCOMPARE(store.employeeCount(), 1);
    }

    // The hours of a threshold as typed: whole minutes, never more than the limit; and as the
    // tab shows them again.
    void hoursText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        // -1 only marks the rows without a value; the test turns it into an empty optional before
        // comparing.
        QTest::addColumn<int>("minutes"); // -1: none
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << " " << true << -1 << "";
        QTest::newRow("whole") << "40" << true << 2400 << "40";
        QTest::newRow("half") << "37.5" << true << 2250 << "37.5";
        // A comma is accepted as the decimal sign, but the text comes back with a point: 7 * 60 +
        // 15 = 435.
        QTest::newRow("comma") << "7,25" << true << 435 << "7.25";
        QTest::newRow("clock") << "37:30" << true << 2250 << "37.5";
        // 430 minutes are 7.1666... hours, which no short decimal gives exactly, so the text falls
        // back to hours and minutes.
        QTest::newRow("odd minutes") << "7:10" << true << 430 << "7:10";
        // Zero is a value of its own and must not turn into none, as the blank text does.
        QTest::newRow("zero") << "0" << true << 0 << "0";
        QTest::newRow("at the limit") << "168" << true << 10080 << "168";
        // 168.5 hours are 10110 minutes, 30 above the limit of 10080.
        QTest::newRow("over the limit") << "168.5" << false << -1 << "";
        // 7.33 * 60 = 439.8, which is refused and not rounded.
        QTest::newRow("not whole minutes") << "7.33" << false << -1 << "";
        QTest::newRow("negative") << "-8" << false << -1 << "";
        QTest::newRow("minutes over 59") << "7:75" << false << -1 << "";
        QTest::newRow("words") << "forty" << false << -1 << "";
    }
    void hoursText()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, minutes);
        QFETCH(QString, shown);
        // Starts with a value that no row expects, so blank text passes only if bHoursText really
        // empties the result.
        std::optional<int> got = 99;
        QCOMPARE(bHoursText(text, 168 * 60, &got), ok);
        if (!ok)
            return;
        QCOMPARE(got, minutes < 0 ? std::optional<int>() : std::optional<int>(minutes));
        QCOMPARE(sHoursText(got), shown);
    }

    void adminPasswordIsStoredHashed_data() { addEngineRows(); }
    // Follows the stored password through three saves: set, switched off, switched on again.
    void adminPasswordIsStoredHashed()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        QVERIFY(bEnsureConfigRow(*db));
        ConfigStore store(*db);
        // Reads the column itself each time it is called, because the test is about the stored
        // form.
        auto stored = [&] {
            return db->scalar(QStringLiteral("SELECT AdminPassword FROM Config"));
        };

        QVERIFY(store.saveAdminPassword(true, QStringLiteral("Secret")).ok);
        QVERIFY(store.load()->useAdminPassword);
        QVERIFY(stored().toString() != QLatin1String("Secret"));
        QVERIFY(Passwords::verifyAdminExact(stored(), QStringLiteral("Secret")));

        // Without a new password only the choice changes; the stored one stays for later.
        QVERIFY(store.saveAdminPassword(false, std::nullopt).ok);
        QVERIFY(!store.load()->useAdminPassword);
        QVERIFY(store.saveAdminPassword(true, std::nullopt).ok);
        QVERIFY(store.load()->useAdminPassword);
        QVERIFY(Passwords::verifyAdminExact(stored(), QStringLiteral("Secret")));
    }

    void refusedWriteIsReported_data() { addEngineRows(); }
    void refusedWriteIsReported()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open(300);
        QVERIFY(bEnsureConfigRow(*db));
        ConfigStore store(*db);
        auto station = scratch.open();
        QVERIFY(station->beginWrite());
        QVERIFY(station->execute(QStringLiteral("UPDATE Config SET RoundTimesTo = RoundTimesTo")));

        ConfigValues shown = ConfigValues::firstRun();
        shown.timeoutInterval = 29;
        // The list is filled from left to right while the station holds the row, so all three
        // saves meet the same lock.
        const QList<std::pair<const char*, WriteResult>> results = {
            {"settings", store.saveSettings(shown)},
            {"digits", store.saveUserDigits(9)},
            {"password", store.saveAdminPassword(true, QStringLiteral("x"))},
        };
        for (const auto& [what, r] : results) {
            QVERIFY2(!r.ok, what);
            // The lock may be met at the update or only when the change is saved, so either kind
            // counts.
            QVERIFY2(r.conflict == Conflict::LockedOnUpdate || r.conflict == Conflict::LockedOnSave,
                     what);
            QVERIFY2(!r.detail.isEmpty(), what);
        }
        station->rollback();
        // Read after the station has let go: neither the 29 nor the 9 may have been left behind by
        // the refused saves.
        QCOMPARE(store.load()->timeoutInterval, ConfigValues::firstRun().timeoutInterval);
        QCOMPARE(store.load()->userDigits, ConfigValues::firstRun().userDigits);
    }
};

ZEL_TEST_MAIN(TestConfigStore)
#include "tst_config_store.moc"
