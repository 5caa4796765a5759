// What the administration's saves of the configuration, the defaults, an employee's removal and a
// change of the employee ID length leave in the audit log, and the removal an employee's closed
// clock records refuse.
#include "TestMain.h"

#include "AdminFixture.h"
#include "AdminLogic.h"
#include "Audit.h"
#include "AuditSupport.h"
#include "ConfigStore.h"
#include "DefaultsStore.h"
#include "EmployeeStore.h"
#include "TestSupport.h"
#include "Workplace.h"

#include <QJsonDocument>
#include <QSet>
#include <QSqlQuery>
#include <QTest>

using namespace workplace;

using auditsupport::auditLines;

class TestAuditAdmin : public QObject
{
    Q_OBJECT

private slots:
    // Each save leaves one row naming its table and what changed; a refused save none, and a
    // save whose row cannot be written changes nothing.
    void savesAudited_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("save");
        QTest::addColumn<QString>("expected");
        for (const QString& e : ScratchDatabase::engines()) {
            const QByteArray name = e.toUtf8(); // outlives the rows that print it
            const char* n = name.constData();
            QTest::addRow("%s settings", n) << e << "settings"
                                            << "Config||update|{\"TimeoutInterval\":[";
            QTest::addRow("%s digits", n) << e << "digits"
                                          << "Config||update|{\"UserDigits\":[";
            QTest::addRow("%s password", n)
                << e << "password"
                << "Config||update|{\"AdminPassword\":\"changed\",\"UseAdminPassword\":[0,1]}";
            QTest::addRow("%s defaults", n) << e << "defaults"
                                            << "Default||insert|{\"LunchClockOut\":[null,1],";
        }
    }
    void savesAudited()
    {
        ZEL_SCRATCH(scratch);
        QFETCH(QString, save);
        QFETCH(QString, expected);
        auto db = scratch.open(300);
        QVERIFY(bEnsureConfigRow(*db));
        const int before = auditLines(*db).size(); // the first run's row
        QCOMPARE(before, 1);
        ConfigStore config(*db);
        DefaultsStore defaults(*db);
        auto run = [&] {
            ConfigValues v = ConfigValues::firstRun();
            v.timeoutInterval = 29;
            if (save == QLatin1String("settings"))
                return config.saveSettings(v);
            if (save == QLatin1String("digits"))
                return config.saveUserDigits(9);
            if (save == QLatin1String("password"))
                return config.saveAdminPassword(true, QStringLiteral("Secret"));
            return defaults.save(DefaultsChoice{});
        };
        {
            // Another user holds the row: the save is refused and leaves no row.
            auto other = scratch.open();
            QVERIFY(other->beginWrite());
            QVERIFY(
                other->execute(QStringLiteral("UPDATE Config SET RoundTimesTo = RoundTimesTo")));
            if (!scratch.isPostgres() || save != QLatin1String("defaults"))
                QVERIFY(!run().ok);
            other->rollback();
        }
        // The audit row cannot be written: the save fails and changes nothing.
        const QString table = save == QLatin1String("defaults") ? QStringLiteral("\"Default\"")
                                                                : QStringLiteral("Config");
        const QStringList row =
            auditsupport::rowLines(*db, QStringLiteral("SELECT * FROM ") + table);
        QVERIFY(auditsupport::refuseWrites(*db, QStringLiteral("BEFORE INSERT ON AuditLog")));
        const bool savedUnaudited = run().ok;
        QVERIFY(auditsupport::allowWrites(*db, QStringLiteral("AuditLog")));
        QVERIFY(!savedUnaudited);
        QCOMPARE(auditsupport::rowLines(*db, QStringLiteral("SELECT * FROM ") + table), row);

        const int afterRefusal = auditLines(*db).size();
        QVERIFY(run().ok);
        const QStringList lines = auditLines(*db);
        QCOMPARE(lines.size(), afterRefusal + 1);
        QVERIFY2(lines.last().startsWith(expected), qPrintable(lines.last()));
        QVERIFY(!lines.last().contains(QStringLiteral("Secret")));
    }

    // Removing an employee removes the clock records with a row each; not when one of them lies
    // in a closed pay period.
    void employeeRemoval_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("closed");
        for (const QString& e : ScratchDatabase::engines()) {
            QTest::addRow("%s open", qPrintable(e)) << e << false;
            QTest::addRow("%s closed", qPrintable(e)) << e << true;
        }
    }
    void employeeRemoval()
    {
        ZEL_SCRATCH(scratch);
        QFETCH(bool, closed);
        const ClockScope clock(today());
        auto db = scratch.open();
        addEmployee(*db, QStringLiteral("101"), QStringLiteral("Ann"));
        const DateTime early = today().addDays(-10).datePart().addSecs(9 * 3600);
        QVERIFY(addRecord(*db, QStringLiteral("101"), 0, early, early.addSecs(3600), 60, true));
        QVERIFY(
            addRecord(*db, QStringLiteral("101"), 1, today().addDays(-1), std::nullopt, 480, true));
        const QDate through = today().addDays(-5).date();
        QString error;
        if (closed)
            QVERIFY2(periods::close(*db, through, &error), qPrintable(error));
        EmployeeStore store(*db);
        auto users = store.openEmployees();
        QVERIFY(users->findFirst(QStringLiteral("UserId"), QStringLiteral("101")));
        const WriteResult r = deleteEmployee(*db, *users);
        if (closed) {
            QVERIFY(!r.ok);
            QCOMPARE(int(r.conflict), int(Conflict::ClosedPeriod));
            QCOMPARE(r.detail, periods::refusalText(through));
            QCOMPARE(sWriteRefusedMessage(QStringLiteral("The employee"), r),
                     periods::refusalText(through));
            QCOMPARE(count(*db), 2);
            QCOMPARE(auditLines(*db).size(), 1);
            return;
        }
        QVERIFY(r.ok);
        QCOMPARE(count(*db), 0);
        const QStringList lines = auditLines(*db);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith(QStringLiteral("HoursWorked|")) &&
                lines[0].contains(QStringLiteral("|delete|")));
        QVERIFY(lines[1].startsWith(QStringLiteral("HoursWorked|")));
        QVERIFY2(lines[2].startsWith(QStringLiteral("UserInfo|101|delete|")) &&
                     lines[2].contains(QStringLiteral("\"Password\":\"changed\"")),
                 qPrintable(lines[2]));
    }
    // Lengthening the IDs leaves a row for every rewritten employee, clock record and week
    // schedule under its new key, besides the digits' own; a rewrite refused at its last table
    // leaves none and changes nothing.
    void renumberingAudited_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("refused");
        for (const QString& e : ScratchDatabase::engines()) {
            QTest::addRow("%s written", qPrintable(e)) << e << false;
            QTest::addRow("%s refused", qPrintable(e)) << e << true;
        }
    }
    void renumberingAudited()
    {
        ZEL_SCRATCH(scratch);
        QFETCH(bool, refused);
        auto db = scratch.open();
        setUserDigits(*db, 2);
        const int field = addPersonalField(*db, QStringLiteral("Badge"));
        for (const char* id : {"12", "4\"5"}) {
            addEmployee(*db, QLatin1String(id), QStringLiteral("E") + QLatin1String(id));
            addEmployeeRows(*db, QLatin1String(id), field);
        }
        const QString first = db->scalar(QStringLiteral("SELECT HoursWorkedId FROM HoursWorked "
                                                        "WHERE UserId = '12'"))
                                  .toString();
        const QString second = db->scalar(QStringLiteral("SELECT HoursWorkedId FROM HoursWorked "
                                                         "WHERE UserId <> '12'"))
                                   .toString();
        // The week schedules go last: everything before them must go back.
        if (refused)
            QVERIFY(
                auditsupport::refuseWrites(*db, QStringLiteral("BEFORE UPDATE ON UserSchedule")));
        const int before = auditLines(*db).size();
        const WriteResult r = changeUserIds(*db, 2, 4, true);
        const QStringList lines = auditLines(*db).mid(before);
        if (refused) {
            QVERIFY(!r.ok);
            QCOMPARE(lines, QStringList());
            QCOMPARE(countRows(*db, QStringLiteral("UserInfo"), QStringLiteral("12")), 1);
            QCOMPARE(countRows(*db, QStringLiteral("HoursWorked"), QStringLiteral("12")), 1);
            return;
        }
        QVERIFY2(r.ok, qPrintable(r.detail));
        QCOMPARE(lines.size(), 7);
        QVERIFY2(lines[0].startsWith(QStringLiteral("Config||update|{\"UserDigits\":[2,4]")),
                 qPrintable(lines[0]));
        // Rows of one table come in no set order.
        const QString plain = QStringLiteral("|renumber|{\"UserId\":[\"12\",\"0012\"]}");
        const QString quoted = QStringLiteral("|renumber|{\"UserId\":[\"4\\\"5\",\"004\\\"5\"]}");
        QCOMPARE(QSet<QString>(lines.begin() + 1, lines.end()),
                 (QSet<QString>{QStringLiteral("UserInfo|0012") + plain,
                                QStringLiteral("UserInfo|004\"5") + quoted,
                                QStringLiteral("HoursWorked|") + first + plain,
                                QStringLiteral("HoursWorked|") + second + quoted,
                                QStringLiteral("UserSchedule|0012 2026-03-01") + plain,
                                QStringLiteral("UserSchedule|004\"5 2026-03-01") + quoted}));
        // The log's JSON reads as any other row's.
        for (const QString& l : lines) {
            QJsonParseError e;
            QJsonDocument::fromJson(l.section(QLatin1Char('|'), 3).toUtf8(), &e);
            QCOMPARE(e.error, QJsonParseError::NoError);
        }
        // A rewrite that changes no ID leaves only the digits' row.
        QVERIFY(changeUserIds(*db, 4, 3, true).ok);
        QCOMPARE(auditLines(*db).size(), before + 8);
    }
};

ZEL_TEST_MAIN(TestAuditAdmin)
#include "tst_audit_admin.moc"
