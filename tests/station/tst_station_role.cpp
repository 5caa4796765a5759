// On a server, the station's login can punch and nothing more.
#include "Audit.h"
#include "AuditSupport.h"
#include "FingerEnrolment.h"
#include "PunchLogic.h"
#include "Schema.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "Workplace.h"

#include <QCoreApplication>
#include <QTest>
#include <QUrl>

using namespace workplace;

// Runs punching, finger enrolment and audit logging through database logins that hold one of the
// server's program roles, checking both what they get done and what the server refuses. On
// PostgreSQL each test fills a scratch database as its owner, runs the roles script, creates a
// login in a role and then works through a second connection opened as that login. That order is
// needed, since a login can only join a role that exists. The enrolment test runs once per engine,
// and on one other than PostgreSQL it uses the scratch database's ordinary connection.
class TestStationRole : public QObject
{
    Q_OBJECT
private slots:
    void stationRoleOnlyPunches()
    {
        if (!ScratchDatabase::postgresConfigured())
            QSKIP("no PostgreSQL server configured");
        ScratchDatabase scratch(QStringLiteral("postgresql"));
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        {
            // The owner's connection lives only in this block, so nothing after it can write with
            // the owner's rights by mistake.
            auto owner = scratch.open();
            fillStation(*owner);
        }
        QString error;
        QVERIFY2(scratch.runAsServerAdmin(serverRolesScript(), &error), qPrintable(error));
        // Roles belong to the whole server, not to the scratch database. The process id in the
        // name, as in zt_station_4321, keeps parallel runs apart, and the role has to be dropped
        // by hand at the end.
        const QString login = auditsupport::loginName(QStringLiteral("zt_station"));
        QVERIFY2(
            auditsupport::createLogin(scratch, login, QStringLiteral("zelmora_station"), &error),
            qPrintable(error));
        {
            auto station = auditsupport::openAs(scratch, login, &error);
            QVERIFY2(station, qPrintable(error));
            PunchLogic logic(*station);
            QCOMPARE(logic.clockIn(QStringLiteral("105"), monday(9, 0), false),
                     PunchLogic::Outcome::Written);
            QCOMPARE(openRecords(*station, QStringLiteral("105")), 1);
            // It counts wrong passwords, twice on one row, and cannot wipe the count.
            QVERIFY(logic.countWrongPassword(QStringLiteral("105"), monday(9, 1)));
            QVERIFY(logic.countWrongPassword(QStringLiteral("105"), monday(9, 2)));
            QCOMPARE(station
                         ->scalar(QStringLiteral("SELECT Failures FROM PasswordFailures WHERE "
                                                 "UserId = '105'"))
                         .toInt(),
                     2);
            // Whatever the station's login types beside its own work is refused.
            const QStringList refused{
                QStringLiteral("DELETE FROM PasswordFailures"),
                QStringLiteral("UPDATE PasswordFailures SET Failures = 0"),
                QStringLiteral("UPDATE PasswordFailures SET Failures = Failures - 1"),
                QStringLiteral("UPDATE PasswordFailures SET UserId = 'gone'"),
                QStringLiteral("INSERT INTO PasswordFailures (UserId, Failures) VALUES ('105', "
                               "0) ON CONFLICT (UserId) DO UPDATE SET Failures = 0"),
                QStringLiteral("DELETE FROM HoursWorked"),
                QStringLiteral("UPDATE Config SET UserDigits = 4"),
                QStringLiteral("UPDATE UserInfo SET Password = NULL"),
                QStringLiteral("UPDATE UserInfo SET TemplateId = 0"),
                QStringLiteral("UPDATE UserInfo SET UseFingerprint = FALSE"),
                QStringLiteral("UPDATE Template SET Template = 'other'"),
                QStringLiteral("INSERT INTO Template (UserId, FingerId, Template) VALUES ('105', "
                               "3, 'other')"),
                QStringLiteral("DELETE FROM Template"),
                QStringLiteral("CREATE TABLE Mine (x integer)"),
                QStringLiteral("CREATE FUNCTION mine() RETURNS integer LANGUAGE sql AS "
                               "'SELECT 1'"),
            };
            // Only the false return is checked, so a statement added to the list must be valid SQL
            // that the owner could run; otherwise it fails for a reason other than missing rights.
            // No transaction is opened around the loop: in PostgreSQL one failed statement would
            // make all the later ones in it fail too.
            for (const QString& sql : refused)
                QVERIFY2(!station->execute(sql), qPrintable(sql));
            // Counting on still works after the refusals.
            QVERIFY(logic.countWrongPassword(QStringLiteral("105"), monday(9, 3)));
            // Two counts before the refusals and one after make 3. Had a reset to 0 got through
            // this would read 1, and had the subtraction got through, 2 - 1 + 1 = 2.
            QCOMPARE(station
                         ->scalar(QStringLiteral("SELECT Failures FROM PasswordFailures WHERE "
                                                 "UserId = '105'"))
                         .toInt(),
                     3);
            // 'other' is the text that the UPDATE and the INSERT on Template in the list try to
            // store.
            QCOMPARE(station
                         ->scalar(QStringLiteral("SELECT COUNT(*) FROM Template WHERE "
                                                 "Template = 'other'"))
                         .toInt(),
                     0);
            // The record opened by the clock-in is still there after the attempted DELETE FROM
            // HoursWorked.
            QCOMPARE(openRecords(*station, QStringLiteral("105")), 1);
        }
        // The login's connection ended with the block above. A login left behind by a test that
        // stopped early is replaced when createLogin next runs with the same name.
        QVERIFY2(scratch.runAsServerAdmin(QStringLiteral("DROP ROLE %1;").arg(login), &error),
                 qPrintable(error));
    }

    // A finger enrolled at the station (first one, then a new scan of it, then another finger
    // made primary) is written with its audit rows: on a server through the owner's functions,
    // as the station's login, which may not write the fingers itself.
    void enrolmentAudited_data()
    {
        QTest::addColumn<QString>("engine");
        for (const QString& e : ScratchDatabase::engines())
            QTest::newRow(qPrintable(e)) << e;
    }
    void enrolmentAudited()
    {
        QFETCH(QString, engine);
        ScratchDatabase scratch(engine);
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        {
            auto owner = scratch.open();
            fillStation(*owner);
            // Employee 105 starts with no finger and TemplateId 0, so the first save has to insert
            // a row and the audit log shows the primary finger changing from 0.
            QVERIFY(owner->execute(QStringLiteral("DELETE FROM Template WHERE UserId = '105'")));
            QVERIFY(owner->execute(
                QStringLiteral("UPDATE UserInfo SET TemplateId = 0 WHERE UserId = '105'")));
            // The log is compared whole at the end, so anything logged during the setup has to go
            // first.
            QVERIFY(owner->execute(QStringLiteral("DELETE FROM AuditLog")));
        }
        QString error;
        const QString login = auditsupport::loginName(QStringLiteral("zt_enrol"));
        // Declared outside the branches so that the steps below are the same for both kinds of
        // connection.
        std::unique_ptr<Database> db;
        if (engine == QLatin1String("postgresql")) {
            QVERIFY2(scratch.runAsServerAdmin(serverRolesScript(), &error), qPrintable(error));
            QVERIFY2(auditsupport::createLogin(scratch, login, QStringLiteral("zelmora_station"),
                                               &error),
                     qPrintable(error));
            db = auditsupport::openAs(scratch, login, &error);
        } else {
            db = scratch.open();
        }
        QVERIFY2(db, qPrintable(error));
        audit::ProgramScope program(audit::Program::Station);
        // Filled by position: employee, finger number, the scan's bytes, its template text, then
        // the reader's type and print, both empty for now.
        EnrolledFinger finger{QStringLiteral("105"),   3,         QByteArray("bits"),
                              QStringLiteral("1,2,3"), QString(), QByteArray()};
        // Nothing is stored for finger 3 yet, so this inserts a row and makes it the primary
        // finger: two audit rows.
        const std::optional<int> first = saveEnrolledFinger(*db, finger);
        QVERIFY2(first, qPrintable(db->lastErrorText()));
        finger.templateText = QStringLiteral("4,5,6");
        finger.readerType = QStringLiteral("libfprint");
        finger.readerPrint = QByteArray("print");
        // The same employee and finger number update the existing row and return its id. The
        // finger is already primary, so only one audit row follows, and it names Template but not
        // the reader fields that changed with it.
        QCOMPARE(saveEnrolledFinger(*db, finger), first);
        finger.fingerId = 4;
        // A new finger number gives a new row, but the first finger stays primary until
        // setPrimaryFinger is called. The template text is still "4,5,6", which is why both rows
        // read alike below.
        const std::optional<int> second = saveEnrolledFinger(*db, finger);
        QVERIFY2(second && *second != *first, qPrintable(db->lastErrorText()));
        QVERIFY2(setPrimaryFinger(*db, QStringLiteral("105"), *second),
                 qPrintable(db->lastErrorText()));
        // Another employee's finger never becomes this one's.
        const int other =
            db->scalar(QStringLiteral("SELECT MIN(TemplateId) FROM Template WHERE UserId <> '105'"))
                .toInt();
        // MIN over no rows is NULL and reads as 0; the refusal below would then say nothing about
        // another employee's finger.
        QVERIFY(other > 0);
        QVERIFY(!setPrimaryFinger(*db, QStringLiteral("105"), other));
        QCOMPARE(
            auditsupport::rowLines(*db, QStringLiteral("SELECT TemplateId, Template, ReaderType, "
                                                       "FingerId FROM Template WHERE UserId = "
                                                       "'105' ORDER BY FingerId")),
            QStringList({QStringLiteral("%1|4,5,6|libfprint|3").arg(*first),
                         QStringLiteral("%1|4,5,6|libfprint|4").arg(*second)}));
        // Still the second finger, so the refused call left the primary as it was.
        QCOMPARE(db->scalar(QStringLiteral("SELECT TemplateId FROM UserInfo WHERE UserId = "
                                           "'105'"))
                     .toInt(),
                 *second);
        const QString a = QString::number(*first);
        const QString b = QString::number(*second);
        // The log holds a digest of the scan in place of the template text. The quotes belong to
        // the expected value, as it stands inside JSON.
        const QString scan1 =
            QStringLiteral("\"scan %1\"").arg(scanDigest(QStringLiteral("1,2,3")));
        const QString scan2 =
            QStringLiteral("\"scan %1\"").arg(scanDigest(QStringLiteral("4,5,6")));
        // Five rows in the order written, each change as [old,new] with null before an insert.
        // With ids 7 and 8 the primary goes [0,7] and later [7,8]; the refused call adds no row.
        // Passing all values to one arg() call fills them in a single pass, so a percent sign in
        // the machine name is not taken for a placeholder.
        QCOMPARE(
            auditsupport::auditLines(
                *db, QStringLiteral("Program, Machine, TableName, RecordKey, Action, Changes")),
            QStringList({
                QStringLiteral("station|%1|Template|%2|insert|{\"FingerId\":[null,3],"
                               "\"Template\":[null,%3],\"UserId\":[null,\"105\"]}")
                    .arg(audit::machineName(), a, scan1),
                QStringLiteral("station|%1|UserInfo|105|update|{\"TemplateId\":[0,%2]}")
                    .arg(audit::machineName(), a),
                QStringLiteral("station|%1|Template|%2|update|{\"Template\":[%3,%4]}")
                    .arg(audit::machineName(), a, scan1, scan2),
                QStringLiteral("station|%1|Template|%2|insert|{\"FingerId\":[null,4],"
                               "\"Template\":[null,%3],\"UserId\":[null,\"105\"]}")
                    .arg(audit::machineName(), b, scan2),
                QStringLiteral("station|%1|UserInfo|105|update|{\"TemplateId\":[%2,%3]}")
                    .arg(audit::machineName(), a, b),
            }));
        // Closes the login's session before its role is dropped.
        db.reset();
        if (engine == QLatin1String("postgresql"))
            QVERIFY2(scratch.runAsServerAdmin(QStringLiteral("DROP ROLE %1;").arg(login), &error),
                     qPrintable(error));
    }

    // Both programs' logins add audit rows and read them, and can neither change nor remove one.
    void programLoginsCannotChangeAuditRows_data()
    {
        // The role is all that differs between the rows; both logins must pass the same checks.
        QTest::addColumn<QString>("role");
        QTest::newRow("station") << "zelmora_station";
        QTest::newRow("administration") << "zelmora_admin";
    }
    void programLoginsCannotChangeAuditRows()
    {
        QFETCH(QString, role);
        if (!ScratchDatabase::postgresConfigured())
            QSKIP("no PostgreSQL server configured");
        ScratchDatabase scratch(QStringLiteral("postgresql"));
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        {
            auto owner = scratch.open();
            fillStation(*owner);
        }
        QString error;
        QVERIFY2(scratch.runAsServerAdmin(serverRolesScript(), &error), qPrintable(error));
        const QString login = auditsupport::loginName(QStringLiteral("zt_audit"));
        QVERIFY2(auditsupport::createLogin(scratch, login, role, &error), qPrintable(error));
        {
            auto db = auditsupport::openAs(scratch, login, &error);
            QVERIFY2(db, qPrintable(error));
            PunchLogic logic(*db);
            QCOMPARE(logic.clockIn(QStringLiteral("105"), monday(9, 0), false),
                     PunchLogic::Outcome::Written);
            // The clock-in must leave exactly one audit row, and reading it here also shows that
            // the login may select from the log.
            QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM AuditLog")).toInt(), 1);
            QVERIFY(!db->execute(QStringLiteral("UPDATE AuditLog SET Reason = 'nothing'")));
            QVERIFY(!db->execute(QStringLiteral("DELETE FROM AuditLog")));
            // PostgreSQL grants TRUNCATE separately from DELETE, so a refused DELETE does not
            // cover it.
            QVERIFY(!db->execute(QStringLiteral("TRUNCATE AuditLog")));
            // The clock-in's row has no reason, while the UPDATE would have set one. A count of 1
            // therefore shows the row neither changed nor removed.
            QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM AuditLog WHERE Reason IS "
                                               "NULL"))
                         .toInt(),
                     1);
        }
        QVERIFY2(scratch.runAsServerAdmin(QStringLiteral("DROP ROLE %1;").arg(login), &error),
                 qPrintable(error));
    }
};

ZEL_TEST_MAIN(TestStationRole)
#include "tst_station_role.moc"
