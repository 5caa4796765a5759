// What the station's punches leave in the audit log, and a clock-out across a closed period.
#include "Audit.h"
#include "AuditSupport.h"
#include "PunchLogic.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "Workplace.h"

#include <QSqlQuery>
#include <QTest>

using namespace workplace;

namespace {
// With the program that wrote each row first.
QStringList auditLines(Database& db)
{
    // The column order fixes each line as Program|TableName|RecordKey|Action|Changes; the
    // startsWith checks below match its first four fields, so Changes has to stay last.
    return auditsupport::auditLines(
        db, QStringLiteral("Program, TableName, RecordKey, Action, Changes"));
}
} // namespace

class TestPunchAudit : public QObject
{
    Q_OBJECT
private slots:
    // Sets the program for the whole run, which is why both punches are expected under "station"
    // although neither names a program.
    void initTestCase() { audit::setProgram(audit::Program::Station); }

    // Clock-in and clock-out leave one row each; a refused clock-in none. A clock-out that
    // completes a record opened before the closing day is stored all the same, and flagged.
    void punchesAudited_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("closeMonday");
        for (const QString& e : ScratchDatabase::engines()) {
            QTest::addRow("%s open period", qPrintable(e)) << e << false;
            QTest::addRow("%s closed since the clock-in", qPrintable(e)) << e << true;
        }
    }
    void punchesAudited()
    {
        ZEL_SCRATCH(scratch);
        QFETCH(bool, closeMonday);
        // The clock stands on Tuesday while the punches carry Monday's times, so Monday is already
        // over when it is closed.
        const ClockScope clock(tuesday(10, 0));
        auto db = scratch.open();
        fillStation(*db);
        PunchLogic logic(*db);
        const QString user = QStringLiteral("105");
        QCOMPARE(logic.clockIn(user, monday(9, 0), false), PunchLogic::Outcome::Written);
        QCOMPARE(logic.clockIn(user, monday(9, 1), false), PunchLogic::Outcome::AlreadyIn);
        const QString id =
            db->scalar(QStringLiteral("SELECT HoursWorkedId FROM HoursWorked")).toString();
        // Read after the refused second clock-in, so a size of 1 covers both: the insert was
        // logged and the refusal was not.
        QStringList lines = auditLines(*db);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(QStringLiteral("station|HoursWorked|%1|insert|").arg(id)) &&
                     lines[0].contains(QStringLiteral("\"TimeIn\":[null,\"2026-01-12 09:00:00\"]")),
                 qPrintable(lines[0]));

        if (closeMonday) {
            // The scope ends with this block, before the clock-out, whose row must again begin
            // with "station".
            const audit::ProgramScope admin(audit::Program::Administration);
            QString error;
            QVERIFY2(periods::close(*db, monday(0, 0).date(), &error), qPrintable(error));
        }
        PunchLogic::ClockOutResult result;
        QCOMPARE(logic.clockOut({user, QStringLiteral("Diaz, Dee"), false, QVariant()},
                                monday(17, 0), result),
                 PunchLogic::Outcome::Written);
        QCOMPARE(result.closedPeriod, closeMonday);
        QCOMPARE(count(*db, QStringLiteral("Completed = TRUE AND TimeOut = ?"),
                       {monday(17, 0).toDbValue()}),
                 1);
        QCOMPARE(count(*db, QStringLiteral("NeedsReview = TRUE")), closeMonday ? 1 : 0);
        lines = auditLines(*db);
        // Closing the day is expected to log one row of its own: insert, close and update make 3,
        // insert and update 2. The clock-out comes last in either case.
        QCOMPARE(lines.size(), closeMonday ? 3 : 2);
        const QString out = lines.last();
        // Comparing the contains result with closeMonday tests both ways: the change of
        // NeedsReview must be there after a closing and be absent without one.
        QVERIFY2(out.startsWith(QStringLiteral("station|HoursWorked|%1|update|").arg(id)) &&
                     out.contains(QStringLiteral("\"TimeOut\":[null,\"2026-01-12 17:00:00\"]")) &&
                     out.contains(QStringLiteral("\"NeedsReview\":[null,1]")) == closeMonday,
                 qPrintable(out));
    }
};

ZEL_TEST_MAIN(TestPunchAudit)
#include "tst_punch_audit.moc"
