// The supervisor's review list: which rows wait, when they come and go, and the seen mark that
// the audit log keeps.
#include "Audit.h"
#include "ReviewList.h"
#include "SchemaVersion.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "Workplace.h"

#include <QSqlQuery>
#include <QTest>

using namespace workplace;

namespace {

QStringList keysOf(Database& db, const DateTime& now)
{
    QVector<review::Item> rows;
    QString error;
    if (!review::waiting(db, now, &rows, &error))
        return {QStringLiteral("error: ") + error};
    QStringList out;
    for (const review::Item& r : rows)
        out << r.key.section(QLatin1Char(':'), 0, 0) + QLatin1Char(' ') + r.userId +
                   QLatin1Char(' ') + r.day.toString(Qt::ISODate);
    return out;
}

int lastRecordId(Database& db)
{
    return db.scalar(QStringLiteral("SELECT MAX(HoursWorkedId) FROM HoursWorked")).toInt();
}

// Wednesday 14 January 2026, with the pay periods closed up to Sunday the 11th.
DateTime wednesday(int h, int m)
{
    return DateTime::fromDate(2026, 1, 14, h, m, 0);
}

void closeBeforeMonday(Database& db)
{
    QString error;
    QVERIFY2(periods::close(db, QDate(2026, 1, 11), &error), qPrintable(error));
}

} // namespace

class TestReview : public QObject
{
    Q_OBJECT
private slots:
    // A record still open is a forgotten clock-out once the threshold has passed, not before;
    // the threshold is the configuration's; a correction takes the row off the list.
    void forgottenClockOutComesAfterTheThresholdAndGoesWhenMended_data()
    {
        QTest::addColumn<QString>("engineName");
        QTest::addColumn<QVariant>("openHours");
        QTest::addColumn<int>("hours");
        for (const QString& e : ScratchDatabase::engines()) {
            QTest::newRow(qPrintable(e + QStringLiteral(" default"))) << e << QVariant() << 12;
            QTest::newRow(qPrintable(e + QStringLiteral(" four hours"))) << e << QVariant(4) << 4;
        }
    }
    void forgottenClockOutComesAfterTheThresholdAndGoesWhenMended()
    {
        QFETCH(QString, engineName);
        QFETCH(QVariant, openHours);
        QFETCH(int, hours);
        ScratchDatabase scratch(engineName);
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        auto db = scratch.open();
        fillStation(*db);
        closeBeforeMonday(*db);
        QVERIFY(db->execute(QStringLiteral("UPDATE Config SET OpenRecordHours = ?"), {openHours}));
        // Everyone scheduled on Monday and Tuesday has an absence: only the open record counts.
        QVERIFY(db->execute(QStringLiteral(
            "INSERT INTO HoursWorked (UserId, Type, TimeIn, Completed, Paid, TotalTime) SELECT "
            "UserId, 1, '2026-01-12 00:00:00', TRUE, TRUE, 480 FROM UserInfo")));
        QVERIFY(db->execute(QStringLiteral(
            "INSERT INTO HoursWorked (UserId, Type, TimeIn, Completed, Paid, TotalTime) VALUES "
            "('104', 1, '2026-01-13 00:00:00', TRUE, TRUE, 360)")));
        const DateTime in = DateTime::fromDate(2026, 1, 13, 20, 0, 0);
        QVERIFY(addRecord(*db, QStringLiteral("105"), 0, in, std::nullopt, QVariant(), true));
        const int id = lastRecordId(*db);

        const DateTime due = in.addSecs(qint64(hours) * 3600);
        QCOMPARE(keysOf(*db, due.addSecs(-60)), QStringList());
        QCOMPARE(keysOf(*db, due), QStringList{QStringLiteral("open 105 2026-01-13")});
        QCOMPARE(review::waitingCount(*db, due), 1);
        QVERIFY(db->execute(QStringLiteral("UPDATE HoursWorked SET TimeOut = ?, Completed = TRUE, "
                                           "TotalTime = 240 WHERE HoursWorkedId = ?"),
                            {in.addSecs(4 * 3600).toDbValue(), id}));
        QCOMPARE(keysOf(*db, due.addDays(1)), QStringList());
    }

    // Every kind of row the list holds, and what keeps a row off it: the open record that is
    // just a shift under way, a scheduled day with a clock record or an absence, tardiness
    // before the open period, today's schedule.
    void eachKindOfRow_data() { addEngineRows(); }
    void eachKindOfRow()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        fillStation(*db);
        closeBeforeMonday(*db);
        const auto at = [](int day, int h) { return DateTime::fromDate(2026, 1, day, h, 0, 0); };
        // Ann (101) worked on Monday, late; Dee (105) was away; Gus (110) was late in a closed
        // period; Cy (104) is at work since this morning.
        QVERIFY(addRecord(*db, QStringLiteral("101"), 0, at(12, 8), at(12, 16), 480, true));
        QVERIFY(db->execute(QStringLiteral("UPDATE HoursWorked SET Tardy = TRUE")));
        QVERIFY(addRecord(*db, QStringLiteral("105"), 3, at(12, 0), std::nullopt, 480, true));
        QVERIFY(addRecord(*db, QStringLiteral("110"), 0, at(9, 9), at(9, 17), 480, true));
        QVERIFY(db->execute(QStringLiteral("UPDATE HoursWorked SET Tardy = TRUE WHERE UserId = "
                                           "'110'")));
        QVERIFY(
            addRecord(*db, QStringLiteral("104"), 0, at(14, 6), std::nullopt, QVariant(), true));
        // Bob's (102) Monday night was forwarded from a station while the server was away, a
        // station still holds punches, and another one's clock runs ten minutes ahead.
        QVERIFY(addRecord(*db, QStringLiteral("102"), 0, at(12, 22), at(13, 0), 120, false));
        QVERIFY(db->execute(
            QStringLiteral("UPDATE HoursWorked SET NeedsReview = TRUE WHERE UserId = '102'")));
        QVERIFY(db->execute(QStringLiteral("INSERT INTO StationStatus (Station, LastSeen, Queued, "
                                           "OldestQueued) VALUES ('Door', ?, 2, ?)"),
                            {at(13, 9).toDbValue(), at(13, 7).toDbValue()}));
        QVERIFY(db->execute(QStringLiteral("INSERT INTO StationStatus (Station, LastSeen, Queued, "
                                           "ClockOffset) VALUES ('Hall', ?, 0, 600)"),
                            {at(14, 9).toDbValue()}));

        QCOMPARE(keysOf(*db, wednesday(10, 0)),
                 (QStringList{
                     "marked 102 2026-01-12", "tardy 101 2026-01-12", "station  ", "clock  ",
                     // Cy's night shift of Monday and its end on Tuesday; Gus's split shift.
                     "absent 104 2026-01-12", "absent 104 2026-01-13", "absent 110 2026-01-12"}));
    }

    // A seen mark needs a reason, takes the row off the list and stays in the audit log with
    // the reason and what the row said; other rows stay.
    void seenMarkIsAudited_data() { addEngineRows(); }
    void seenMarkIsAudited()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        fillStation(*db);
        closeBeforeMonday(*db);
        // Before the workplace's first record nothing can be missing.
        QVector<review::Item> rows;
        QVERIFY(review::waiting(*db, wednesday(10, 0), &rows));
        QCOMPARE(rows.size(), 0);
        QVERIFY(addRecord(*db, QStringLiteral("106"), 0, DateTime::fromDate(2026, 1, 2, 8, 0, 0),
                          DateTime::fromDate(2026, 1, 2, 16, 0, 0), 480, true));
        QVERIFY(review::waiting(*db, wednesday(10, 0), &rows));
        QCOMPARE(rows.size(), 6);
        const review::Item gus = rows.last();
        QCOMPARE(gus.key, QStringLiteral("absent:110:2026-01-12"));

        QString error;
        QVERIFY(!review::markSeen(*db, gus, QStringLiteral("  "), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM AuditLog WHERE TableName = "
                                           "'Review'"))
                     .toInt(),
                 0);
        {
            const audit::ProgramScope program(audit::Program::Administration);
            QVERIFY2(review::markSeen(*db, gus, QStringLiteral("Day off agreed by phone"), &error),
                     qPrintable(error));
        }
        QVERIFY(review::waiting(*db, wednesday(10, 0), &rows));
        QCOMPARE(rows.size(), 5);
        for (const review::Item& r : std::as_const(rows))
            QVERIFY(r.key != gus.key);

        const QVector<audit::Entry> h = audit::history(*db, QStringLiteral("Review"), gus.key);
        QCOMPARE(h.size(), 1);
        QCOMPARE(h[0].action, QStringLiteral("seen"));
        QCOMPARE(h[0].program, QStringLiteral("administration"));
        QCOMPARE(h[0].reason, QStringLiteral("Day off agreed by phone"));
        QVERIFY2(h[0].changes.contains(gus.why), qPrintable(h[0].changes));
        QVERIFY(h[0].changes.contains(QStringLiteral("\"110\"")));
        QVERIFY(h[0].changes.contains(QStringLiteral("\"2026-01-12\"")));
    }

    // A database of the version before the review list gains the thresholds, unset, the overtime
    // split that its standard reports read, and the report of the review list.
    void migrationAddsThresholdsAndSplit_data() { addEngineRows(); }
    void migrationAddsThresholdsAndSplit()
    {
        ZEL_SCRATCH(scratch);
        {
            auto db = scratch.open();
            fillStation(*db);
            QVERIFY(db->execute(QStringLiteral(
                "INSERT INTO Reports (ReportName, FileName) VALUES ('Hours Summary', "
                "'HoursSummary')")));
            QVERIFY(undoReviewStep(*db));
        }
        auto db = scratch.open();
        QVERIFY(db);
        QCOMPARE(db->scalar(QStringLiteral("SELECT Version FROM SchemaInfo")).toInt(),
                 kSchemaVersion);
        QSqlQuery q;
        QVERIFY(db->query(q, QStringLiteral("SELECT OpenRecordHours, OvertimeWeekMinutes, "
                                            "OvertimeDayMinutes, TardyMinutes FROM Config")));
        QVERIFY(q.next());
        QVERIFY(q.value(0).isNull() && q.value(1).isNull() && q.value(2).isNull());
        QCOMPARE(q.value(3).toInt(), 5);
        QVERIFY(addRecord(*db, QStringLiteral("101"), 0, DateTime::fromDate(2026, 1, 12, 8, 0, 0),
                          DateTime::fromDate(2026, 1, 12, 16, 0, 0), 480, true));
        QVERIFY(db->query(q, QStringLiteral("SELECT RegularMinutes, OvertimeMinutes FROM "
                                            "PayOvertime")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 480);
        QCOMPARE(q.value(1).toInt(), 0);
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ExpressionList e JOIN Reports r "
                                           "ON r.ReportId = e.ReportId WHERE r.ReportName = "
                                           "'Hours Summary' AND e.Expression LIKE "
                                           "'%PayOvertime.%'"))
                     .toInt(),
                 2);
        QCOMPARE(db->scalar(QStringLiteral("SELECT t.TableName FROM TableList t JOIN Reports r ON "
                                           "r.ReportId = t.ReportId WHERE r.ReportName = 'To "
                                           "Review' AND r.FileName = 'ToReview'"))
                     .toString(),
                 QStringLiteral("ReviewList"));
    }
};

ZEL_TEST_MAIN(TestReview)
#include "tst_review.moc"
