// The audit log and closed pay periods at the core: the migration, what a record set's writes
// leave in the log, and the writes a closed period refuses.
#include "Audit.h"
#include "AuditSupport.h"
#include "SchemaVersion.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "Workplace.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>
#include <pwd.h>
#include <unistd.h>

using namespace workplace;

namespace {

// Checks the audit log and the closing of pay periods against real scratch databases. Most tests
// fill a database with one employee and two clock records, one dated before the closing day and
// one after, write through a record set or the periods functions, then read AuditLog back and
// compare it row by row. The helpers build the fixture, find a record by its start time and carry
// out one add, edit or delete, leaving the record set with the caller so the kind of refusal can
// be read from it. Setup changes the USER variable before the tests run, and the last test needs a
// PostgreSQL server.
struct AuditRow
{
    QString program;
    QString table;
    QString key;
    QString action;
    QString changes;
    QString reason;
};

// Returns the log in AuditId order, so the tests can take rows[0] as the earliest write. The
// columns are read by position: the order of the SELECT list must stay that of AuditRow's fields.
QVector<AuditRow> auditRows(Database& db)
{
    QVector<AuditRow> out;
    QSqlQuery q;
    if (!db.query(q, QStringLiteral("SELECT Program, TableName, RecordKey, Action, Changes, "
                                    "Reason FROM AuditLog ORDER BY AuditId")))
        return out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                    q.value(3).toString(), q.value(4).toString(), q.value(5).toString()});
    return out;
}

// Functions, not constants: the day numbers are counted from a date of the core's own.
DateTime closedIn()
{
    // Nine days before kClosedThrough, so this record falls inside the period once it is closed.
    return DateTime::fromDate(1996, 3, 1, 9, 0, 0);
}
// Four days after kClosedThrough, so a write to this record is still allowed. The expected JSON in
// recordSetWritesAudited_data spells this time out as 09:00:00 and must change with it.
DateTime openIn()
{
    return DateTime::fromDate(1996, 3, 14, 9, 0, 0);
}
// The closing day itself belongs to the closed period: 23:00 on 10 March is refused and 00:00 on
// 11 March is accepted.
const QDate kClosedThrough(1996, 3, 10);

// Employee 101 with one record in what becomes the closed period and one after it.
void fillTwoRecords(Database& db)
{
    QVERIFY(addClockEmployee(db, QStringLiteral("101"), QStringLiteral("Ann")));
    QVERIFY(
        addRecord(db, QStringLiteral("101"), 0, closedIn(), closedIn().addSecs(3600), 60, true));
    QVERIFY(addRecord(db, QStringLiteral("101"), 0, openIn(), openIn().addSecs(3600), 60, true));
}

// Finds a record by its exact start time, which works because no two records in these tests start
// at the same moment. After an edit has moved TimeIn, the old time no longer finds the row.
qint64 recordId(Database& db, const DateTime& in)
{
    return db
        .scalar(QStringLiteral("SELECT HoursWorkedId FROM HoursWorked WHERE TimeIn = ?"),
                {in.toDbValue()})
        .toLongLong();
}

// Names the table and its key column besides the query, so the set can write the row back. An id
// without a record gives an empty set, which writeThroughSet checks for before it moves to the
// first row.
std::unique_ptr<RecordSet> openRecord(Database& db, qint64 id)
{
    return db.openSet(QStringLiteral("SELECT * FROM HoursWorked WHERE HoursWorkedId = ?"), {id},
                      QStringLiteral("HoursWorked"), QStringLiteral("HoursWorkedId"));
}

// One write through a record set: "add" at the time given, "edit" of the record at `at` moving
// its TimeIn to `to`, "delete" of the record at `at`.
bool writeThroughSet(Database& db, const QString& op, const DateTime& at, const DateTime& to,
                     std::unique_ptr<RecordSet>& rs)
{
    // An add ignores `to`, and so does a delete; the data rows pass an empty DateTime for it.
    if (op == QLatin1String("add")) {
        // The condition is never true, so the set opens without rows and serves only to add one.
        rs = db.openSet(QStringLiteral("SELECT * FROM HoursWorked WHERE 1 = 0"), {},
                        QStringLiteral("HoursWorked"), QStringLiteral("HoursWorkedId"));
        if (!rs || !rs->addNew())
            return false;
        rs->setField(QStringLiteral("UserId"), QStringLiteral("101"));
        rs->setField(QStringLiteral("Type"), 0);
        rs->setField(QStringLiteral("TimeIn"), at.toDbValue());
        rs->setField(QStringLiteral("Completed"), false);
    } else {
        rs = openRecord(db, recordId(db, at));
        if (!rs || rs->isEmpty())
            return false;
        rs->moveFirst();
        // The removal takes effect by itself, so this branch returns before the update() that an
        // add or edit needs.
        if (op == QLatin1String("delete"))
            return rs->remove();
        if (!rs->edit())
            return false;
        rs->setField(QStringLiteral("TimeIn"), to.toDbValue());
    }
    // The result is the database's answer to the add or edit. On false, `rs` still holds the set,
    // and the caller reads lastConflict() and lastErrorText() from it.
    return rs->update();
}

} // namespace

// The slots ending in _data supply the rows for the test of the same name, mostly one or more per
// database engine. The tests build their own scratch database, so none relies on what another left
// behind.
class TestAudit : public QObject
{
    Q_OBJECT
private slots:
    // The audit names the account the process runs as, whatever its environment says.
    void initTestCase() { qputenv("USER", "someone-else"); }

    // A database of the version before the audit log opens migrated with every row kept, and
    // opens again without a second migration.
    void migrationKeepsRowsAndRunsOnce_data() { addEngineRows(); }
    // Takes a filled database back to the state before the audit log, then opens it twice. The
    // first pass must migrate it, the second must find it current and leave it as it is.
    void migrationKeepsRowsAndRunsOnce()
    {
        ZEL_SCRATCH(scratch);
        {
            // The inner scope closes this connection before the database is opened again below.
            auto db = scratch.open();
            fillTwoRecords(*db);
            QVERIFY(undoAuditStep(*db));
        }
        for (int pass = 0; pass < 2; ++pass) {
            QString error;
            auto db = Database::open(scratch.location(), scratch.options(), &error);
            QVERIFY2(db, qPrintable(error));
            QCOMPARE(db->scalar(QStringLiteral("SELECT Version FROM SchemaInfo")).toInt(),
                     kSchemaVersion);
            QCOMPARE(count(*db), 2);
            QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM UserInfo")).toInt(), 1);
            // Still 0 on the second pass, although the first pass updated a record: plain
            // execute() writes no audit row, and neither does the migration.
            QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM AuditLog")).toInt(), 0);
            QVERIFY(!periods::closedThrough(*db));
            // Shows that NeedsReview can be written after the migration. Only the record at
            // openIn() matches, so the count is 1 on both passes.
            QVERIFY(db->execute(QStringLiteral("UPDATE HoursWorked SET NeedsReview = TRUE "
                                               "WHERE TimeIn = ?"),
                                {openIn().toDbValue()}));
            QCOMPARE(count(*db, QStringLiteral("NeedsReview = TRUE")), 1);
        }
    }

    // Each write through a record set leaves one audit row in its transaction, with the reason
    // given; a write that fails leaves none.
    void recordSetWritesAudited_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("op");
        // True when another write comes between the read and the write. Those rows leave action
        // and changes empty, because the test returns before it compares them.
        QTest::addColumn<bool>("staleRead");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("changes");
        for (const QString& e : ScratchDatabase::engines()) {
            // An add starts one hour after openIn(), at 10:00. The expected text is only a
            // fragment, without braces, because an insert logs other columns too.
            QTest::addRow("%s add", qPrintable(e)) << e << "add" << false << "insert"
                                                   << "\"TimeIn\":[null,\"1996-03-14 10:00:00\"]";
            // The braces are part of the expected text: TimeIn must be the only column logged for
            // the edit. 09:00 less 1800 seconds gives 08:30.
            QTest::addRow("%s edit", qPrintable(e))
                << e << "edit" << false << "update"
                << "{\"TimeIn\":[\"1996-03-14 09:00:00\",\"1996-03-14 08:30:00\"]}";
            QTest::addRow("%s delete", qPrintable(e))
                << e << "delete" << false << "delete"
                << "\"TimeIn\":[\"1996-03-14 09:00:00\",null]";
            QTest::addRow("%s edit of a changed row", qPrintable(e)) << e << "edit" << true << ""
                                                                     << "";
            QTest::addRow("%s delete of a changed row", qPrintable(e))
                << e << "delete" << true << ""
                << "";
        }
    }
    void recordSetWritesAudited()
    {
        ZEL_SCRATCH(scratch);
        QFETCH(QString, op);
        QFETCH(bool, staleRead);
        QFETCH(QString, action);
        QFETCH(QString, changes);
        auto db = scratch.open();
        fillTwoRecords(*db);
        // Stays in scope until the test ends, so the write below is logged with this reason.
        const audit::ReasonScope why(QStringLiteral("forgot to clock in"));
        const DateTime at = op == QLatin1String("add") ? openIn().addSecs(3600) : openIn();
        std::unique_ptr<RecordSet> rs;
        // The id is taken before the write, because afterwards a delete has removed the row and an
        // edit has moved its TimeIn. An add has no id yet, so 0 marks that it must be looked up
        // later.
        const qint64 before = op == QLatin1String("add") ? 0 : recordId(*db, at);
        if (staleRead) {
            // Another user changes the row between this one's read and write.
            auto stale = openRecord(*db, recordId(*db, openIn()));
            stale->moveFirst();
            // Direct SQL changes TotalTime from the fixture's 60 to 61 behind the open set's back.
            // The set still holds the old row, which is what makes its write a conflict.
            QVERIFY(db->execute(QStringLiteral("UPDATE HoursWorked SET TotalTime = 61")));
            if (op == QLatin1String("delete")) {
                QVERIFY(!stale->remove());
            } else {
                QVERIFY(stale->edit());
                stale->setField(QStringLiteral("TimeIn"), openIn().addSecs(-1800).toDbValue());
                QVERIFY(!stale->update());
            }
            QCOMPARE(int(stale->lastConflict()), int(Conflict::ChangedByOther));
            // Neither the direct UPDATE nor the refused write may leave a row.
            QCOMPARE(auditRows(*db).size(), 0);
            return;
        }
        QVERIFY(writeThroughSet(*db, op, at, openIn().addSecs(-1800), rs));
        const QVector<AuditRow> rows = auditRows(*db);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].program, QStringLiteral("administration"));
        QCOMPARE(rows[0].table, QStringLiteral("HoursWorked"));
        QCOMPARE(rows[0].action, action);
        QCOMPARE(rows[0].reason, QStringLiteral("forgot to clock in"));
        // For an edit or delete this is the id saved beforehand; for an add the new record is now
        // found by its start time.
        QCOMPARE(rows[0].key, QString::number(before ? before : recordId(*db, at)));
        QVERIFY2(rows[0].changes.contains(changes), qPrintable(rows[0].changes));
        // The expected name comes from the process's user id, not from USER, which initTestCase
        // has set to someone else.
        const passwd* pw = getpwuid(getuid());
        QVERIFY(pw);
        QCOMPARE(audit::history(*db, QStringLiteral("HoursWorked"), rows[0].key).last().osUser,
                 QString::fromLocal8Bit(pw->pw_name));
    }

    // Clock records of a closed period are neither added, changed nor removed; the refusal
    // names the period, and the log holds only the closing.
    void closedPeriodRefusesWrites_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("op");
        QTest::addColumn<DateTime>("at");
        QTest::addColumn<DateTime>("to");
        // Whether the write must succeed; it also decides how many audit rows are expected.
        QTest::addColumn<bool>("allowed");
        for (const QString& e : ScratchDatabase::engines()) {
            const QByteArray name = e.toUtf8(); // outlives the rows that print it
            const char* n = name.constData();
            // Adds on 2 March, well inside the period; the next two cases test either side of its
            // last midnight.
            QTest::addRow("%s add in the closed period", n)
                << e << "add" << closedIn().addDays(1) << DateTime() << false;
            QTest::addRow("%s add on the closing day", n)
                << e << "add" << DateTime::fromDate(1996, 3, 10, 23, 0, 0) << DateTime() << false;
            QTest::addRow("%s add the day after", n)
                << e << "add" << DateTime::fromDate(1996, 3, 11, 0, 0, 0) << DateTime() << true;
            // The new time, 13 March, is an open day, so only the record's old day can cause the
            // refusal.
            QTest::addRow("%s edit of a closed record", n)
                << e << "edit" << closedIn() << openIn().addDays(-1) << false;
            // The reverse case: the record is open, and only its new day, 3 March, lies in the
            // closed period.
            QTest::addRow("%s edit moving a record into it", n)
                << e << "edit" << openIn() << closedIn().addDays(2) << false;
            QTest::addRow("%s edit of an open record", n)
                << e << "edit" << openIn() << openIn().addSecs(-600) << true;
            QTest::addRow("%s delete of a closed record", n)
                << e << "delete" << closedIn() << DateTime() << false;
            QTest::addRow("%s delete of an open record", n)
                << e << "delete" << openIn() << DateTime() << true;
        }
    }
    // Closes the period with both records in place, then tries one write. A refusal must give the
    // right conflict and text and leave both records as they were.
    void closedPeriodRefusesWrites()
    {
        ZEL_SCRATCH(scratch);
        QFETCH(QString, op);
        QFETCH(DateTime, at);
        QFETCH(DateTime, to);
        QFETCH(bool, allowed);
        // Fixes the clock for the test, since periods::close accepts only days before today.
        const ClockScope clock(today());
        auto db = scratch.open();
        fillTwoRecords(*db);
        QString error;
        QVERIFY2(periods::close(*db, kClosedThrough, &error), qPrintable(error));
        std::unique_ptr<RecordSet> rs;
        QCOMPARE(writeThroughSet(*db, op, at, to, rs), allowed);
        // The closing always leaves one row; an allowed write adds the second.
        QCOMPARE(auditRows(*db).size(), allowed ? 2 : 1);
        if (allowed)
            return;
        QCOMPARE(int(rs->lastConflict()), int(Conflict::ClosedPeriod));
        QCOMPARE(rs->lastErrorText(), periods::refusalText(kClosedThrough));
        QVERIFY(rs->lastErrorText().contains(
            DateFormat::shortDate(DateTime::fromQDate(kClosedThrough))));
        // Together these three counts show that nothing was added or removed and that both start
        // times are unchanged.
        QCOMPARE(count(*db), 2);
        QCOMPARE(count(*db, QStringLiteral("TimeIn = ?"), {closedIn().toDbValue()}), 1);
        QCOMPARE(count(*db, QStringLiteral("TimeIn = ?"), {openIn().toDbValue()}), 1);
    }

    // Closing and reopening: the checks on the day and the reason, and an audit row each.
    void closeAndReopenAudited_data() { addEngineRows(); }
    // Walks one database through closing, partial reopening and full reopening, with refused calls
    // in between. The steps build on each other: each check depends on the closing day the
    // previous step left.
    void closeAndReopenAudited()
    {
        ZEL_SCRATCH(scratch);
        const ClockScope clock(today());
        auto db = scratch.open();
        QString error;
        QVERIFY(!periods::close(*db, today().date(), &error));
        QCOMPARE(error, QStringLiteral("Only days before today can be closed."));
        QVERIFY(periods::close(*db, kClosedThrough, &error));
        QCOMPARE(periods::closedThrough(*db), std::optional<QDate>(kClosedThrough));
        // Closing must move forward: 9 March is already covered by the closing through 10 March.
        QVERIFY(!periods::close(*db, kClosedThrough.addDays(-1), &error));
        QVERIFY2(error.contains(QStringLiteral("already closed")), qPrintable(error));
        // A reason of blanks counts as none.
        QVERIFY(!periods::reopen(*db, QDate(1996, 3, 5), QStringLiteral("  "), &error));
        QCOMPARE(error, QStringLiteral("Please give the reason for reopening the pay period."));
        // Reopening must move the closing day back, so naming the current closing day is refused
        // even with a reason.
        QVERIFY(!periods::reopen(*db, kClosedThrough, QStringLiteral("why"), &error));
        QVERIFY(periods::reopen(*db, QDate(1996, 3, 5), QStringLiteral("payroll error"), &error));
        QCOMPARE(periods::closedThrough(*db), std::optional<QDate>(QDate(1996, 3, 5)));
        // A null date reopens everything, after which closedThrough() is empty and the log shows
        // null as the new value.
        QVERIFY(periods::reopen(*db, QDate(), QStringLiteral("year end redone"), &error));
        QVERIFY(!periods::closedThrough(*db));

        const QVector<AuditRow> rows = auditRows(*db);
        // One row for the closing and one for each of the two reopenings; the four refused calls
        // leave none.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].changes, QStringLiteral("{\"ClosedThrough\":[null,\"1996-03-10\"]}"));
        QCOMPARE(rows[0].reason, QString());
        QCOMPARE(rows[1].changes,
                 QStringLiteral("{\"ClosedThrough\":[\"1996-03-10\",\"1996-03-05\"]}"));
        QCOMPARE(rows[1].reason, QStringLiteral("payroll error"));
        QCOMPARE(rows[2].changes, QStringLiteral("{\"ClosedThrough\":[\"1996-03-05\",null]}"));
        QCOMPARE(rows[2].reason, QStringLiteral("year end redone"));
    }

    // Passwords never reach the log: only that one changed.
    void passwordsNeverLogged_data() { addEngineRows(); }
    // Covers both audited ways of writing, a record set and writeSingleRow, since each must keep a
    // password's value out of the log.
    void passwordsNeverLogged()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        QVERIFY(addClockEmployee(*db, QStringLiteral("101"), QStringLiteral("Ann")));
        auto users = db->openSet(QStringLiteral("SELECT * FROM UserInfo"), {},
                                 QStringLiteral("UserInfo"), QStringLiteral("UserId"));
        users->moveFirst();
        QVERIFY(users->edit());
        users->setField(QStringLiteral("Password"), QStringLiteral("secret-hash"));
        users->setField(QStringLiteral("City"), QStringLiteral("Lyon"));
        QVERIFY(users->update());
        // UserDigits stands in the SQL text and AdminPassword is a bound value; the log must show
        // the first as [null,3] and the second only as changed.
        QVERIFY(audit::writeSingleRow(
            *db, QStringLiteral("Config"),
            QStringLiteral("INSERT INTO Config (UserDigits, AdminPassword) VALUES (3, ?)"),
            {QStringLiteral("admin-hash")}));
        // A write that fails leaves no row.
        QVERIFY(!audit::writeSingleRow(*db, QStringLiteral("Config"),
                                       QStringLiteral("UPDATE Config SET Nope = 1")));
        const QVector<AuditRow> rows = auditRows(*db);
        // One row for the employee's edit and one for the Config insert. Creating the employee
        // with addClockEmployee is not logged.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].key, QStringLiteral("101"));
        // City comes first although Password was set first: the order in the log is not the order
        // of the setField calls.
        QCOMPARE(rows[0].changes,
                 QStringLiteral("{\"City\":[null,\"Lyon\"],\"Password\":\"changed\"}"));
        QCOMPARE(rows[1].action, QStringLiteral("insert"));
        QVERIFY2(rows[1].changes.contains(QStringLiteral("\"AdminPassword\":\"changed\"")) &&
                     rows[1].changes.contains(QStringLiteral("\"UserDigits\":[null,3]")) &&
                     !rows[1].changes.contains(QStringLiteral("admin-hash")),
                 qPrintable(rows[1].changes));
    }
    // On a server, a database migrated to the audit log by opening it gives both programs'
    // logins the rights the schema script gives: they add audit rows and read them, and can
    // neither change, remove nor empty them.
    void migratedServerLogIsAppendOnly_data()
    {
        QTest::addColumn<QString>("role");
        QTest::newRow("station") << "zelmora_station";
        QTest::newRow("administration") << "zelmora_admin";
    }
    // Sets up the roles, takes the audit step back, lets the owner's opening migrate the database,
    // and then works under a login that has only the given role.
    void migratedServerLogIsAppendOnly()
    {
        QFETCH(QString, role);
        if (!ScratchDatabase::postgresConfigured())
            QSKIP("no PostgreSQL server configured");
        ScratchDatabase scratch(QStringLiteral("postgresql"));
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        {
            auto owner = scratch.open();
            fillTwoRecords(*owner);
        }
        // The roles as a site set them up before the audit log, which then goes with its rights.
        QString error;
        QVERIFY2(scratch.runAsServerAdmin(serverRolesScript(), &error), qPrintable(error));
        {
            auto owner = scratch.open();
            QVERIFY(undoAuditStep(*owner));
        }
        {
            // This opening runs the migration, so the rights tested below must come from it and
            // not from the roles script that ran earlier.
            auto owner = Database::open(scratch.location(), scratch.options(), &error);
            QVERIFY2(owner, qPrintable(error));
            QCOMPARE(owner->scalar(QStringLiteral("SELECT Version FROM SchemaInfo")).toInt(),
                     kSchemaVersion);
        }
        const QString login = auditsupport::loginName(QStringLiteral("zt_auditmig"));
        QVERIFY2(auditsupport::createLogin(scratch, login, role, &error), qPrintable(error));
        {
            // From here on the connection is the restricted login's, not the owner's, so the
            // server's own rights decide what succeeds.
            auto db = auditsupport::openAs(scratch, login, &error);
            QVERIFY2(db, qPrintable(error));
            WriteTransaction tx(*db);
            QVERIFY(tx.ok());
            QVERIFY2(audit::record(*db, {QStringLiteral("HoursWorked"),
                                         QStringLiteral("1"),
                                         QStringLiteral("update"),
                                         {{QStringLiteral("Paid"), true}},
                                         {{QStringLiteral("Paid"), false}}}),
                     qPrintable(db->lastErrorText()));
            // The row is written inside the transaction and counted once that is committed.
            QVERIFY(tx.commit());
            QCOMPARE(auditRows(*db).size(), 1);
            // The station reads the closing date before every punch.
            QVERIFY(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ClosedPeriod")).isValid());
            // PostgreSQL grants TRUNCATE separately from DELETE, so refusing one does not show
            // that the other is refused.
            for (const char* sql : {"UPDATE AuditLog SET Reason = 'nothing'",
                                    "DELETE FROM AuditLog", "TRUNCATE AuditLog"})
                QVERIFY2(!db->execute(QLatin1String(sql)), sql);
            const QVector<AuditRow> rows = auditRows(*db);
            QCOMPARE(rows.size(), 1);
            // The booleans true and false are logged as 1 and 0. The empty reason below shows that
            // the refused UPDATE changed nothing.
            QCOMPARE(rows[0].changes, QStringLiteral("{\"Paid\":[1,0]}"));
            QCOMPARE(rows[0].reason, QString());
        }
        // A PostgreSQL role belongs to the whole server, not to one database, so it is dropped
        // separately, after the block above has closed its connection.
        QVERIFY2(scratch.runAsServerAdmin(QStringLiteral("DROP ROLE %1;").arg(login), &error),
                 qPrintable(error));
    }
};

ZEL_TEST_MAIN(TestAudit)
#include "tst_audit.moc"
