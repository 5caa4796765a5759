// The employees tab's queries without a window.
#include "TestMain.h"

#include "EmployeeStore.h"
#include "TestSupport.h"
#include "Workplace.h"

#include <QTest>

using namespace workplace;

// Runs EmployeeStore's queries against a scratch database and checks the plain values that come
// back, with no window involved. Each test first writes its rows through the database handle, then
// builds a store on that same handle and reads through it. For details the path is openEmployees,
// then findFirst to move the record set to one employee, then details on the current record, so a
// lookup has to succeed before the details mean anything. Personal values are instead asked for
// directly by employee ID and field ID.
class TestEmployeeStore : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the slot with the _data suffix first and then runs the test of the same name
    // once for each row it added.
    void detailsFollowTheFlags_data() { addEngineRows(); }
    void detailsFollowTheFlags()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        const int day = addTemplate(*db, QStringLiteral("Day shift"));
        // 001 subtracts lunch and uses a password; 002 has a finger enrolled; 003 has Null flags.
        addEmployee(*db, QStringLiteral("001"), QStringLiteral("Baker, Bob"));
        addEmployee(*db, QStringLiteral("002"), QStringLiteral("Adams, Ann"), {}, true);
        // No template is created with ID 77, so 003 points at a schedule that does not exist. The
        // columns left out of the INSERT are the flags that details() has to cope with later.
        QVERIFY(db->execute(
            QStringLiteral("INSERT INTO UserInfo (UserId, Name, SchTempIdWeek1) VALUES (?, ?, 77)"),
            {QStringLiteral("003"), QStringLiteral("Cole, Cy")}));
        // Week 1 gets the real template ID and week 2 gets 0, so one employee covers both a
        // schedule that resolves to a name and one that is not set.
        QVERIFY(db->execute(
            QStringLiteral("UPDATE UserInfo SET SchTempIdWeek1 = ?, SchTempIdWeek2 = 0, "
                           "RestrictToSchedule = ?, Street = 'Main St 1', City = 'Tovo', "
                           "State = 'TX', Zip = '75001', Phone1 = '555-0100' WHERE UserId = ?"),
            {day, true, QStringLiteral("001")}));
        QVERIFY(db->execute(QStringLiteral("INSERT INTO Template (UserId, FingerId, Template) "
                                           "VALUES (?, 7, 'x')"),
                            {QStringLiteral("002")}));
        // Only one Template row has been inserted by now, so MAX(TemplateId) is the finger just
        // added for 002. The subquery avoids assuming which ID the engine gave it.
        QVERIFY(db->execute(QStringLiteral("UPDATE UserInfo SET LunchPunchOut = ?, TemplateId = "
                                           "(SELECT MAX(TemplateId) FROM Template) "
                                           "WHERE UserId = ?"),
                            {true, QStringLiteral("002")}));

        EmployeeStore store(*db);
        auto users = store.openEmployees();
        QVERIFY(users);
        // Employee 003 must be counted although its schedule 77 has no template: a missing
        // schedule may blank a name but must not drop the employee from the list.
        QCOMPARE(users->count(), 3);
        // Adams was inserted after Baker, so finding her in row 0 shows that the list is ordered
        // by name and not by ID or insertion.
        QCOMPARE(users->value(0, QStringLiteral("Name")).toString(), QStringLiteral("Adams, Ann"));

        QVERIFY(users->findFirst(QStringLiteral("UserId"), QStringLiteral("001")));
        EmployeeDetails d = store.details(*users);
        QCOMPARE(d.userId, QStringLiteral("001"));
        QVERIFY(d.subtractsLunch);
        QCOMPARE(d.lunchDuration, QStringLiteral("30"));
        QVERIFY(d.verifiesByPassword);
        QVERIFY(d.primaryFinger.isEmpty());
        QCOMPARE(d.week1Schedule, QStringLiteral("Day shift"));
        QVERIFY(d.week2Schedule.isEmpty());
        QVERIFY(d.restrictToSchedule);
        QCOMPARE(d.street, QStringLiteral("Main St 1"));
        QCOMPARE(d.city, QStringLiteral("Tovo"));
        QCOMPARE(d.state, QStringLiteral("TX"));
        QCOMPARE(d.zip, QStringLiteral("75001"));
        QCOMPARE(d.phone1, QStringLiteral("555-0100"));
        QVERIFY(d.phone2.isEmpty());
        QCOMPARE(d.wrongPasswords, 0);
        QVERIFY(d.lastWrongPassword.isEmpty());

        // The failures are added after openEmployees() has run, so the 7 expected below requires a
        // read made later than the opening of the record set.
        QVERIFY(db->execute(QStringLiteral("INSERT INTO PasswordFailures (UserId, Failures, "
                                           "LastFailure) VALUES ('002', 7, ?)"),
                            {DateTime::fromDate(2026, 3, 2, 14, 5).toDbValue()}));
        QVERIFY(users->findFirst(QStringLiteral("UserId"), QStringLiteral("002")));
        d = store.details(*users);
        QCOMPARE(d.wrongPasswords, 7);
        // 14:05 has to come out as 2:05 PM. Comparing only the end of the text leaves the format
        // of the date part open.
        QVERIFY(d.lastWrongPassword.endsWith(QStringLiteral("2:05 PM")));
        QVERIFY(!d.subtractsLunch);
        QVERIFY(d.lunchDuration.isEmpty()); // shown only for those whose lunch is subtracted
        QVERIFY(!d.verifiesByPassword);
        QCOMPARE(d.primaryFinger, QStringLiteral("Left Index"));

        // Null flags read as the usual: clocks out for lunch, verifies by finger (none enrolled);
        // a schedule that is gone shows no name.
        QVERIFY(users->findFirst(QStringLiteral("UserId"), QStringLiteral("003")));
        d = store.details(*users);
        QVERIFY(!d.subtractsLunch);
        QVERIFY(!d.verifiesByPassword);
        QVERIFY(d.primaryFinger.isEmpty());
        QVERIFY(d.week1Schedule.isEmpty());
        QVERIFY(!d.restrictToSchedule);
    }

    void personalValuesBelongToOneEmployee_data() { addEngineRows(); }
    void personalValuesBelongToOneEmployee()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        // The two fields are added in reverse alphabetical order, so Badge in row 0 below proves
        // sorting by description.
        const int shoe = addPersonalField(*db, QStringLiteral("Shoe size"));
        const int badge = addPersonalField(*db, QStringLiteral("Badge"));
        addEmployee(*db, QStringLiteral("001"), QStringLiteral("Ann"));
        addEmployee(*db, QStringLiteral("002"), QStringLiteral("Bob"));
        // Each employee gets a value for a different field: 001 has shoe size 42 and 002 has badge
        // 7. A lookup that ignored either half of the key would find the other one's value.
        QVERIFY(
            db->execute(QStringLiteral("INSERT INTO CustomPersonalData (UserId, "
                                       "PersonalInfoId, Data) VALUES (?, ?, '42'), (?, ?, '7')"),
                        {QStringLiteral("001"), shoe, QStringLiteral("002"), badge}));

        EmployeeStore store(*db);
        auto fields = store.openPersonalFields();
        QVERIFY(fields);
        QCOMPARE(fields->count(), 2);
        QCOMPARE(fields->value(0, QStringLiteral("Description")).toString(),
                 QStringLiteral("Badge"));
        QCOMPARE(store.personalValue(QStringLiteral("001"), shoe), QStringLiteral("42"));
        QCOMPARE(store.personalValue(QStringLiteral("002"), badge), QStringLiteral("7"));
        // Badge does hold a 7, but for 002. For 001 the result must be empty text and not another
        // employee's value.
        QVERIFY(store.personalValue(QStringLiteral("001"), badge).isEmpty());
        // An ID that only looks like another is another employee.
        QVERIFY(store.personalValue(QStringLiteral("01"), shoe).isEmpty());
    }
};

ZEL_TEST_MAIN(TestEmployeeStore)
#include "tst_employee_store.moc"
