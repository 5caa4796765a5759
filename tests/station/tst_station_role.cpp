// On a server, the station's login can punch and nothing more.
#include "AuditSupport.h"
#include "PunchLogic.h"
#include "Schema.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "Workplace.h"

#include <QCoreApplication>
#include <QTest>
#include <QUrl>

using namespace workplace;

// Each test fills a scratch PostgreSQL database as its owner, lets the server administrator run
// the roles script, then opens the same database again under a new login holding just the role in
// question. Rights are tried by running real statements on that connection instead of reading the
// grants. The login is dropped last, once its connection has gone out of scope.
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
            // The inner block closes the owner's connection before the roles script runs, so the
            // login's connection is the one used for the checks.
            auto owner = scratch.open();
            fillStation(*owner);
        }
        QString error;
        QVERIFY2(scratch.runAsServerAdmin(serverRolesScript(), &error), qPrintable(error));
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
            // A single row holding 2 shows that the second call raised the count already there, so
            // the login may update this table as well as insert into it.
            QCOMPARE(station
                         ->scalar(QStringLiteral("SELECT Failures FROM PasswordFailures WHERE "
                                                 "UserId = '105'"))
                         .toInt(),
                     2);
            // execute() answers false when the server refuses a statement, so these lines pass
            // because the right is lacking, not because there is nothing to delete or change.
            QVERIFY(!station->execute(QStringLiteral("DELETE FROM PasswordFailures")));
            QVERIFY(!station->execute(QStringLiteral("DELETE FROM HoursWorked")));
            QVERIFY(!station->execute(QStringLiteral("UPDATE Config SET UserDigits = 4")));
            QVERIFY(!station->execute(QStringLiteral("UPDATE UserInfo SET Password = NULL")));
            // The record is still open after the refused DELETE, and the connection can still be
            // used after four refusals.
            QCOMPARE(openRecords(*station, QStringLiteral("105")), 1);
        }
        // A role belongs to the whole PostgreSQL server and not to one database, so it would
        // outlive the scratch database if it were not dropped here.
        QVERIFY2(scratch.runAsServerAdmin(QStringLiteral("DROP ROLE %1;").arg(login), &error),
                 qPrintable(error));
    }

    // Both programs' logins add audit rows and read them, and can neither change nor remove one.
    void programLoginsCannotChangeAuditRows_data()
    {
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
            // The clock-in has left one audit row, which gives the refused statements below
            // something to act on.
            QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM AuditLog")).toInt(), 1);
            QVERIFY(!db->execute(QStringLiteral("UPDATE AuditLog SET Reason = 'nothing'")));
            QVERIFY(!db->execute(QStringLiteral("DELETE FROM AuditLog")));
            // PostgreSQL grants TRUNCATE apart from DELETE, so a refused DELETE says nothing about
            // it.
            QVERIFY(!db->execute(QStringLiteral("TRUNCATE AuditLog")));
            // One row with no reason proves both points: an UPDATE that got through would have set
            // the reason, and a DELETE or TRUNCATE would have removed the row, each giving 0.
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
