// The clock transaction's decisions and writes, at exact moments.
#include "PunchLogic.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "Workplace.h"

#include <QSqlQuery>
#include <QTest>

#include <latch>
#include <thread>

using namespace workplace;

namespace {

// Reads the employee through the station's own SQL and hands punchEmployee a column lookup, so the
// tests see the row the way the station does. A failed read and an unknown id give the same
// result: an employee with only the id filled in. A mistyped id therefore shows up as a failed
// comparison later, not here.
PunchEmployee employee(Database& db, const QString& id)
{
    auto row = db.openSet(StationSql::employee(), {id});
    if (!row || row->isEmpty())
        return PunchEmployee{id, {}, false, {}};
    return punchEmployee(id, [&](const QString& c) { return row->field(c); });
}

} // namespace

// Exercises PunchLogic against real scratch databases. Each test opens its own and fills it with
// fillStation, so rows do not affect one another, then checks both the returned outcome and, where
// something is written, the stored record. Slots ending in _data supply the rows for the slot of
// the same name. The later tests put two connections against each other, some on separate threads,
// to check what happens when stations compete for one employee.
class TestPunch : public QObject
{
    Q_OBJECT
private slots:
    void clockInRules_data()
    {
        // The name and type of each column must match its QFETCH in clockInRules, and every row
        // must stream its values in this order.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QVariant>("tardyMinutes");
        QTest::addColumn<DateTime>("punch");
        QTest::addColumn<QList<DateTime>>("earlier"); // clock-ins already recorded
        QTest::addColumn<bool>("allowed");
        // Whole minutes from the start of the shift to the punch, negative when early: for an
        // 08:00 start, 07:45 gives -15 and 16:00 gives 480. It is 0 for a refused punch and where
        // no shift start is measured against, as for users 105 and 106.
        QTest::addColumn<int>("minutesOver");
        QTest::addColumn<bool>("tardy");
        const QList<DateTime> none;
        // A typed Null, which must stay distinct from 0: with 0 a punch at 08:05 is already tardy,
        // with Null one at 09:00 is not.
        const QVariant nullTardy{QMetaType(QMetaType::Int)};
        // The early margin is exact to the second: one second before 07:45:00 is refused, and the
        // next row is admitted.
        QTest::newRow("07:44:59 is before the window")
            << "101" << QVariant(0) << monday(7, 44, 59) << none << false << 0 << false;
        QTest::newRow("07:45:00 opens it, 15 early")
            << "101" << QVariant(0) << monday(7, 45) << none << true << -15 << false;
        QTest::newRow("08:05 late with TardyMinutes 0")
            << "101" << QVariant(0) << monday(8, 5) << none << true << 5 << true;
        // Tardy means strictly more minutes over than TardyMinutes: 5 over with a limit of 5 is on
        // time, while the next row's 6 over is late.
        QTest::newRow("08:05 on time with TardyMinutes 5")
            << "101" << QVariant(5) << monday(8, 5) << none << true << 5 << false;
        QTest::newRow("08:06 late with TardyMinutes 5")
            << "101" << QVariant(5) << monday(8, 6) << none << true << 6 << true;
        // Seconds are dropped, not rounded: 6 min 59 s past 08:00 counts as 6, not 7.
        QTest::newRow("08:06:59 counts whole minutes")
            << "101" << QVariant(5) << monday(8, 6, 59) << none << true << 6 << true;
        QTest::newRow("TardyMinutes Null: never late")
            << "101" << nullTardy << monday(9, 0) << none << true << 60 << false;
        // 130 minutes over would be tardy with a limit of 0. The record at 08:05 lies in the same
        // shift's window, so this is a return to work and not a late arrival.
        QTest::newRow("10:10 after the 08:05 clock-in")
            << "101" << QVariant(0) << monday(10, 10) << QList<DateTime>{monday(8, 5)} << true
            << 130 << false;
        // The end of the shift still belongs to the window: 16:00:00 is admitted with 8 x 60 = 480
        // minutes over, and the next row, one second later, is refused with 0.
        QTest::newRow("16:00:00 last moment of the shift")
            << "101" << QVariant(0) << monday(16, 0) << none << true << 480 << true;
        QTest::newRow("16:00:01 after the shift")
            << "101" << QVariant(0) << monday(16, 0, 1) << none << false << 0 << false;
        QTest::newRow("22:00-midnight at 23:30")
            << "102" << QVariant(0) << monday(23, 30) << none << true << 90 << true;
        // A shift ending at midnight has to admit its very last second: 1 h 59 min 59 s after
        // 22:00 is 119 whole minutes.
        QTest::newRow("22:00-midnight at 23:59:59")
            << "102" << QVariant(0) << monday(23, 59, 59) << none << true << 119 << true;
        // The window of a shift to midnight ends at 23:59:59 of its own day: a record opened at
        // 00:00 the next morning is not an earlier clock-in of that shift.
        QTest::newRow("22:00-midnight window closes before Tuesday")
            << "102" << QVariant(0) << monday(23, 30) << QList<DateTime>{tuesday(0, 0)} << true
            << 90 << true;
        // User 103 is refused here at 09:30, whereas user 106 in the last row is admitted even at
        // 03:00. A shift with a missing end and no schedule at all are different cases and must
        // not be merged.
        QTest::newRow("no out-time never admits")
            << "103" << QVariant(0) << monday(9, 30) << none << false << 0 << false;
        QTest::newRow("night shift late on Monday")
            << "104" << QVariant(5) << monday(22, 20) << none << true << 20 << true;
        // The Monday window runs to Tuesday 06:00: a clock-in on Tuesday morning lies inside it.
        QTest::newRow("night shift window reaches Tuesday")
            << "104" << QVariant(5) << monday(22, 20) << QList<DateTime>{tuesday(5, 30)} << true
            << 20 << false;
        // One second past the window's end the other record no longer counts, so the punch is
        // tardy again, unlike in the row above. In both rows the recorded clock-in is later than
        // the punch itself, which tests the far end of the window on its own.
        QTest::newRow("night shift record after Tuesday 06:00")
            << "104" << QVariant(5) << monday(22, 20) << QList<DateTime>{tuesday(6, 0, 1)} << true
            << 20 << true;
        // Split shift 08:00-12:00 and 13:00-17:00: the afternoon has its own early margin and
        // tardy window, and the morning's margin counts for its tardy window too.
        QTest::newRow("split: 10 early for the afternoon")
            << "110" << QVariant(5) << monday(12, 50) << none << true << -10 << false;
        // Measured from the start of the afternoon at 13:00, giving 20. Measured from 08:00 it
        // would be 320.
        QTest::newRow("split: 20 late for the afternoon")
            << "110" << QVariant(5) << monday(13, 20) << none << true << 20 << true;
        // 12:30 is past the morning's end at 12:00 and 30 minutes ahead of 13:00, so neither
        // shift's window holds it.
        QTest::newRow("split: between the shifts")
            << "110" << QVariant(5) << monday(12, 30) << none << false << 0 << false;
        // 30 minutes over exceeds the limit of 5, but the 07:50 record sits in the early margin
        // before 08:00. Were the tardy window to start at 08:00 sharp, this employee would wrongly
        // be marked late.
        QTest::newRow("split: in early, out, in again late")
            << "110" << QVariant(5) << monday(8, 30) << QList<DateTime>{monday(7, 50)} << true << 30
            << false;
        QTest::newRow("unrestricted at 03:00")
            << "105" << QVariant(0) << monday(3, 0) << none << true << 0 << false;
        // No minutes are counted for this user even in the middle of the day, so the punch cannot
        // be tardy although the limit is 0.
        QTest::newRow("unrestricted late in its shift")
            << "105" << QVariant(0) << monday(9, 30) << none << true << 0 << false;
        QTest::newRow("restricted without schedule")
            << "106" << QVariant(0) << monday(3, 0) << none << true << 0 << false;
    }
    void clockInRules()
    {
        QFETCH(QString, user);
        QFETCH(QVariant, tardyMinutes);
        QFETCH(DateTime, punch);
        QFETCH(QList<DateTime>, earlier);
        QFETCH(bool, allowed);
        QFETCH(int, minutesOver);
        QFETCH(bool, tardy);
        ScratchDatabase scratch;
        auto db = scratch.open();
        fillStation(*db, tardyMinutes);
        // These records are written straight to the table, past the clock-in rules, and are closed
        // one minute after they begin. They count as earlier clock-ins without leaving an open
        // record behind.
        for (const DateTime& t : earlier)
            QVERIFY(db->execute(QStringLiteral("INSERT INTO HoursWorked (UserId, Type, TimeIn, "
                                               "TimeOut, Completed) VALUES (?, 0, ?, ?, TRUE)"),
                                {user, t.toDbValue(), t.addSecs(60).toDbValue()}));
        ClockScope clock(punch);
        PunchLogic logic(*db);
        const PunchEmployee e = employee(*db, user);
        // A value no row expects. The call must set it even when it refuses the punch, because
        // refused rows expect 0.
        int over = 12345;
        QCOMPARE(logic.bAllowClockIn(e, punch, over), allowed);
        QCOMPARE(over, minutesOver);
        // Tardiness is only asked about for an admitted punch, since the minutes over carry no
        // meaning for a refused one.
        if (allowed)
            QCOMPARE(logic.bUserTardy(e, over, punch), tardy);
        // The station's decision in one go, on one read of the schedules, says the same.
        const PunchLogic::ClockInDecision d = logic.decideClockIn(e, punch);
        QCOMPARE(d.allowed, allowed);
        QCOMPARE(d.minutesOver, minutesOver);
        // decideClockIn answers everything at once, so unlike the separate calls above it must
        // itself report a refused punch as not tardy.
        QCOMPARE(d.tardy, allowed && tardy);
    }

    void nightShiftMoments_data()
    {
        QTest::addColumn<DateTime>("now");
        QTest::addColumn<int>("shift");
        QTest::addColumn<bool>("found");
        QTest::addColumn<DateTime>("in");
        QTest::addColumn<DateTime>("out");
        // The expected ends of a shift that is not found. The test compares them in that case too,
        // so bGetShift must leave both ends without a time.
        const DateTime no = DateTime::noTime();
        QTest::newRow("Monday's shift goes on until Tuesday")
            << monday(22, 30) << 1 << true << monday(22, 0) << tuesday(6, 0);
        // At 01:00 on Tuesday the running shift is the one that began the evening before, so its
        // start has to come out as Monday 22:00 and not Tuesday 22:00.
        QTest::newRow("Tuesday's shift began on Monday")
            << tuesday(1, 0) << 1 << true << monday(22, 0) << tuesday(6, 0);
        QTest::newRow("no second shift") << monday(22, 30) << 2 << false << no << no;
    }
    void nightShiftMoments()
    {
        QFETCH(DateTime, now);
        QFETCH(int, shift);
        QFETCH(bool, found);
        QFETCH(DateTime, in);
        QFETCH(DateTime, out);
        ScratchDatabase scratch;
        auto db = scratch.open();
        fillStation(*db);
        ClockScope clock(now);
        PunchLogic logic(*db);
        ShiftWindow w;
        QCOMPARE(logic.bGetShift(employee(*db, QStringLiteral("104")), now, shift, w), found);
        QCOMPARE(w.in.toDbString(), in.toDbString());
        QCOMPARE(w.out.toDbString(), out.toDbString());
    }

    void clockOutNumbers_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<DateTime>("in");
        QTest::addColumn<int>("span"); // minutes from clock-in to clock-out on the clock
        // 0 leaves the minutes as they are. Otherwise each punch is rounded by itself, not their
        // difference: 07:53 to 16:07 is 494 minutes, which would round to 495, while the rounded
        // punches 08:00 and 16:00 give 480.
        QTest::addColumn<int>("roundTo");
        QTest::addColumn<int>("minutes"); // worked minutes stored and announced
        QTest::addColumn<QVariant>("lunchPunchOut");
        QTest::addColumn<QString>("text");
        // The lunch mark needs at least 300 worked minutes and a LunchPunchOut that is stored as
        // false. 299 minutes is too short, and both true and Null leave the mark off.
        QTest::addColumn<bool>("lunch");
        const QVariant unset{QMetaType(QMetaType::Bool)};
        for (const QString& e : ScratchDatabase::engines()) {
            const DateTime six = monday(6, 0);
            // newRow returns a reference to an object that cannot be copied, and a lambda with a
            // deduced return type would try to copy it, so the address is returned and each row
            // dereferences it. The engine's name in the tag keeps the tags distinct across
            // engines.
            auto row = [&](const char* n) {
                return &QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(n)));
            };
            *row("7 h 20 min") << e << six << 440 << 0 << 440 << QVariant(false)
                               << "You worked 7.33333333333333 hours" << true;
            *row("8 h") << e << six << 480 << 0 << 480 << QVariant(false) << "You worked 8 hours"
                        << true;
            *row("7 h 30 min") << e << six << 450 << 0 << 450 << QVariant(false)
                               << "You worked 7.5 hours" << true;
            *row("300 min gets lunch")
                << e << six << 300 << 0 << 300 << QVariant(false) << "You worked 5 hours" << true;
            *row("299 min does not") << e << six << 299 << 0 << 299 << QVariant(false)
                                     << "You worked 4.98333333333333 hours" << false;
            *row("punches lunch out")
                << e << six << 300 << 0 << 300 << QVariant(true) << "You worked 5 hours" << false;
            // Never set: the employee row holds Null, read back as the station reads it.
            *row("lunch setting Null")
                << e << six << 300 << 0 << 300 << unset << "You worked 5 hours" << false;
            // Both punches go to the nearest quarter hour: 07:53 is 08:00 and 16:07 is 16:00.
            *row("rounded to 15") << e << monday(7, 53) << 494 << 15 << 480 << QVariant(false)
                                  << "You worked 8 hours" << true;
        }
    }
    void clockOutNumbers()
    {
        ZEL_SCRATCH(scratch);
        QFETCH(DateTime, in);
        QFETCH(int, span);
        QFETCH(int, roundTo);
        QFETCH(int, minutes);
        QFETCH(QVariant, lunchPunchOut);
        QFETCH(QString, text);
        QFETCH(bool, lunch);
        auto db = scratch.open();
        fillStation(*db);
        // The setting has to be stored before employee() reads the row for the clock-out below,
        // otherwise the punch would be worked out with the value from fillStation.
        QVERIFY(db->execute(
            QStringLiteral("UPDATE UserInfo SET LunchPunchOut = ? WHERE UserId = '105'"),
            {lunchPunchOut}));
        QVERIFY(db->execute(QStringLiteral("UPDATE Config SET RoundTimesTo = ?"), {roundTo}));
        PunchLogic logic(*db);
        // clockIn writes without asking the clock-in rules again. The caller passes the tardy
        // decision as the last argument, and it is read back from the Tardy column below.
        QCOMPARE(logic.clockIn(QStringLiteral("105"), in, false), PunchLogic::Outcome::Written);
        PunchLogic::ClockOutResult r;
        QCOMPARE(logic.clockOut(employee(*db, QStringLiteral("105")), in.addMinutes(span), r),
                 PunchLogic::Outcome::Written);
        QCOMPARE(r.minutes, minutes);
        QCOMPARE(PunchLogic::clockOutText(r.minutes),
                 QStringLiteral("Clocked OUT Successfully!\r") + text);
        QSqlQuery q;
        QVERIFY(db->query(
            q, QStringLiteral("SELECT TimeIn, TimeOut, Completed, TotalTime, Lunch, "
                              "Paid, Tardy, Type FROM HoursWorked WHERE UserId = '105'")));
        QVERIFY(q.next());
        QCOMPARE(DateTime::fromVariant(q.value(0))->toDbString(), in.toDbString());
        // The punch times are stored as taken; only the worked minutes are rounded.
        QCOMPARE(DateTime::fromVariant(q.value(1))->toDbString(), in.addMinutes(span).toDbString());
        QCOMPARE(q.value(2).toBool(), true);
        QCOMPARE(q.value(3).toInt(), minutes);
        QCOMPARE(q.value(4).toBool(), lunch);
        QCOMPARE(q.value(5).toBool(), true);
        QCOMPARE(q.value(6).toBool(), false);
        QCOMPARE(q.value(7).toInt(), 0);
        // A single row shows that the clock-out completed the record the clock-in opened and did
        // not add another.
        QVERIFY(!q.next());
    }

    // The plausible-hours rule at the clock-out: up to 24 hours is paid as worked; beyond, the
    // record is completed unpaid for a supervisor, its minutes kept only while they fit the
    // Int16 field; a punch before the clock-in writes nothing.
    void clockOutHoursRule_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("span"); // minutes from clock-in to clock-out
        QTest::addColumn<int>("outcome");
        // Also true for the punch before the clock-in: that record is left as the clock-in wrote
        // it, already marked paid.
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QVariant>("total");
        using O = PunchLogic::Outcome;
        // No total is stored in two cases: 61,293 minutes exceeds the Int16 limit of 32,767, and a
        // refused punch never completes its record.
        const QVariant none{QMetaType(QMetaType::Double)};
        for (const QString& e : ScratchDatabase::engines()) {
            auto row = [&](const char* n) {
                return &QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(n)));
            };
            *row("0") << e << 0 << int(O::Written) << true << QVariant(0.0);
            *row("24 h") << e << 1440 << int(O::Written) << true << QVariant(1440.0);
            *row("24 h + 1 min") << e << 1441 << int(O::Written) << false << QVariant(1441.0);
            *row("Int16 max") << e << 32767 << int(O::Written) << false << QVariant(32767.0);
            *row("a month (61,293 min)") << e << 61293 << int(O::Written) << false << none;
            *row("before the clock-in") << e << -5 << int(O::PunchAgain) << true << none;
        }
    }
    void clockOutHoursRule()
    {
        ZEL_SCRATCH(scratch);
        QFETCH(int, span);
        QFETCH(int, outcome);
        QFETCH(bool, paid);
        QFETCH(QVariant, total);
        auto db = scratch.open();
        fillStation(*db);
        const DateTime in = monday(6, 0);
        PunchLogic logic(*db);
        QCOMPARE(logic.clockIn(QStringLiteral("105"), in, false), PunchLogic::Outcome::Written);
        PunchLogic::ClockOutResult r;
        QCOMPARE(int(logic.clockOut(employee(*db, QStringLiteral("105")), in.addMinutes(span), r)),
                 outcome);
        QSqlQuery q;
        QVERIFY(db->query(q, QStringLiteral("SELECT Completed, Paid, TotalTime, Lunch FROM "
                                            "HoursWorked WHERE UserId = '105'")));
        QVERIFY(q.next());
        // After PunchAgain the record must still be open, so that the employee can punch out
        // later.
        QCOMPARE(q.value(0).toBool(), outcome == int(PunchLogic::Outcome::Written));
        QCOMPARE(q.value(1).toBool(), paid);
        QCOMPARE(q.value(2).isNull(), total.isNull());
        if (!total.isNull())
            QCOMPARE(q.value(2).toDouble(), total.toDouble());
        // Review and pay are opposites in every row, including the refused punch, which must not
        // ask for a review.
        QCOMPARE(r.review, !paid);
        if (r.review) {
            // No lunch mark and no hours announced: the employee hears why.
            QCOMPARE(q.value(3).toBool(), false);
            QCOMPARE(PunchLogic::reviewText(r.timeIn),
                     QStringLiteral("Your clock-in of %1 at 06:00 AM had no clock-out.\rThis "
                                    "clock-out was recorded without pay; a supervisor will "
                                    "correct your hours.")
                         .arg(DateFormat::shortDate(in)));
        }
    }

    // A decision taken on one station goes stale when another punches first: the write re-checks
    // and writes nothing.
    // The clock-out finds its record by the key, on both engines, also where many records are
    // open and the engine's statistics were taken before they were opened (the open-record
    // condition alone would lead the engine through every open record).
    void clockOutPlannedByKey_data() { addEngineRows(); }
    // Builds a table whose statistics mislead the planner, then reads the engine's plan for the
    // station's own completeRecord statement. The plan texts are matched literally, so renaming
    // the key or the open-record index means changing them here as well.
    void clockOutPlannedByKey()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        fillStation(*db);
        const QString insert = QStringLiteral("INSERT INTO HoursWorked (UserId, Type, TimeIn, "
                                              "TimeOut, Completed) VALUES (?, 0, ?, ?, ?)");
        {
            WriteTransaction tx(*db);
            for (int i = 0; i < 2000; ++i) {
                // Every hundred rows go one day further back, from 1 to 20 days, while the user
                // ids cycle through 1000 to 1099. This gives 100 users 20 completed records each,
                // none twice on the same day.
                const DateTime in = monday(8, 0).addDays(-1 - i / 100);
                QVERIFY(db->execute(insert, {QString::number(1000 + i % 100), in.toDbValue(),
                                             in.addMinutes(480).toDbValue(), true}));
            }
            QVERIFY(tx.commit());
        }
        // Must stay between the two inserts. Taken now, the statistics know no open records from
        // these inserts, so a search by the open condition looks cheap. Taken after the next loop,
        // they would count the 400 and the test would prove less.
        QVERIFY(db->execute(QStringLiteral("ANALYZE")));
        {
            WriteTransaction tx(*db);
            // Each open record gets its own user, 5000 to 5399, because one employee may have only
            // one open record at a time.
            for (int i = 0; i < 400; ++i)
                QVERIFY(db->execute(insert, {QString::number(5000 + i), monday(8, 0).toDbValue(),
                                             QVariant(), false}));
            QVERIFY(tx.commit());
        }
        const QVariant id = db->scalar(
            QStringLiteral("SELECT MAX(HoursWorkedId) FROM HoursWorked WHERE Completed = FALSE"));
        // In the order of the statement's placeholders, with the key last. The EXPLAIN EXECUTE
        // text below spells out the same values by hand, so both must change together.
        const QVariantList values{monday(16, 0).toDbValue(), 0, 480, false, false, true, id};
        const QString sql = StationSql::completeRecord(db->engine());
        QStringList plan;
        if (!scratch.isPostgres()) {
            Database::Rows q;
            QVERIFY2(db->query(q, QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values),
                     qPrintable(db->lastErrorText()));
            // In SQLite's EXPLAIN QUERY PLAN output, column 3 holds the readable description of
            // each step.
            while (q.next())
                plan << q.value(3).toString();
            const QString joined = plan.join(QLatin1Char('\n'));
            QVERIFY2(joined.contains(QLatin1String("HoursWorked USING INTEGER PRIMARY KEY")),
                     qPrintable(joined));
        } else {
            // The server plans the prepared statement as the station runs it: first for its
            // values, then, after a few runs, once for all values.
            QString numbered;
            int n = 0;
            // PREPARE takes numbered parameters, so the question marks become $1, $2 and so on
            // from left to right. Every question mark is replaced, so the statement must not
            // contain one inside a quoted text.
            for (const QChar c : sql)
                numbered += c == QLatin1Char('?') ? QStringLiteral("$%1").arg(++n) : QString(c);
            QVERIFY(db->execute(QStringLiteral("PREPARE zt_complete AS ") + numbered));
            // Forcing each mode in turn checks both plans, whichever the server would pick by
            // itself: one made for the actual values, one made without knowing them.
            for (const char* mode : {"force_custom_plan", "force_generic_plan"}) {
                QVERIFY(
                    db->execute(QStringLiteral("SET plan_cache_mode = ") + QLatin1String(mode)));
                Database::Rows q;
                QVERIFY2(db->query(q, QStringLiteral("EXPLAIN EXECUTE zt_complete('%1', 0, 480, "
                                                     "FALSE, FALSE, TRUE, %2)")
                                          .arg(values[0].toString(), id.toString())),
                         qPrintable(db->lastErrorText()));
                QStringList lines;
                while (q.next())
                    lines << q.value(0).toString();
                const QString joined = lines.join(QLatin1Char('\n'));
                QVERIFY2(joined.contains(QLatin1String("Index Scan using hoursworked_pkey on "
                                                       "hoursworked")),
                         qPrintable(joined));
                // Finding the key's index in the plan is not enough, since another step of the
                // same plan could still go through the open records.
                QVERIFY2(!joined.contains(QLatin1String("ix_hoursworked_open")),
                         qPrintable(joined));
            }
        }
        // And the guard holds: a completed record is not completed again.
        QVERIFY(db->execute(QStringLiteral("UPDATE HoursWorked SET Completed = TRUE WHERE "
                                           "HoursWorkedId = ?"),
                            {id}));
        // Explaining the statement did not run it, so the record was open until the update just
        // above. Now the same values must match nothing, which shows as no row coming back.
        Database::Rows again;
        QVERIFY(db->query(again, sql, values));
        QVERIFY(!again.next());
    }

    void staleDecisionWritesNothing_data() { addEngineRows(); }
    void staleDecisionWritesNothing()
    {
        ZEL_SCRATCH(scratch);
        auto a = scratch.open();
        auto b = scratch.open();
        fillStation(*a);
        PunchLogic stationA(*a), stationB(*b);
        const QString id = QStringLiteral("105");
        // Both stations look before either writes, so station B goes into its clock-in with an
        // answer that is out of date by then.
        QVERIFY(!stationA.openRecord(id));
        QVERIFY(!stationB.openRecord(id));
        QCOMPARE(stationA.clockIn(id, monday(8, 0), false), PunchLogic::Outcome::Written);
        QCOMPARE(stationB.clockIn(id, monday(8, 0), false), PunchLogic::Outcome::AlreadyIn);
        // The re-check inside the write transaction decides, not a refusal by the engine.
        QCOMPARE(stationB.lastConflict(), Conflict::None);
        QCOMPARE(openRecords(*a, id), 1);

        // Both now see the open record and both clock out: the second finds it completed.
        const PunchEmployee e = employee(*a, id);
        PunchLogic::ClockOutResult r;
        // Station B closes the record that station A opened: the record belongs to the employee,
        // not to the station or connection that wrote it.
        QCOMPARE(stationB.clockOut(e, monday(12, 0), r), PunchLogic::Outcome::Written);
        QCOMPARE(stationA.clockOut(e, monday(12, 1), r), PunchLogic::Outcome::AlreadyOut);
        // 08:00 to 12:00 is 240 minutes. A total of 241 would mean that the refused punch at 12:01
        // had overwritten the first.
        QCOMPARE(a->scalar(QStringLiteral("SELECT TotalTime FROM HoursWorked")).toInt(), 240);
        QCOMPARE(a->scalar(QStringLiteral("SELECT COUNT(*) FROM HoursWorked")).toInt(), 1);
    }

    // Two stations press "Clock In" for one employee at the same instant, each on its own
    // connection and thread: exactly one record opens, the other station is told.
    void simultaneousClockIn_data() { addEngineRows(); }
    void simultaneousClockIn()
    {
        ZEL_SCRATCH(scratch);
        {
            auto db = scratch.open();
            fillStation(*db);
        }
        // Each round uses another employee, 101 to 105, so that no record left open by the round
        // before decides the race.
        for (int round = 0; round < 5; ++round) {
            const QString id = QStringLiteral("10%1").arg(round + 1);
            std::latch start(2);
            // Starting from Failed, a station that never gets to punch counts neither as written
            // nor as told.
            PunchLogic::Outcome outcome[2] = {PunchLogic::Outcome::Failed,
                                              PunchLogic::Outcome::Failed};
            QString error[2];
            auto station = [&](int n) {
                // Opened inside the thread because a Qt SQL connection may only be used by the
                // thread that created it.
                auto db = scratch.open(5000);
                if (!db) {
                    error[n] = QStringLiteral("no connection");
                    // Without this the other station would wait at the latch forever and the join
                    // below would never return.
                    start.count_down();
                    return;
                }
                PunchLogic logic(*db);
                start.arrive_and_wait();
                outcome[n] = logic.clockIn(id, monday(8, 0), false);
                error[n] = logic.lastErrorText();
            };
            std::thread t1(station, 0), t2(station, 1);
            t1.join();
            t2.join();
            // Checked only after both joins. A failing QVERIFY leaves the function at once, and
            // destroying a thread that has not been joined ends the whole program.
            QVERIFY2(error[0] != QLatin1String("no connection") &&
                         error[1] != QLatin1String("no connection"),
                     "connection");
            const int written = int(outcome[0] == PunchLogic::Outcome::Written) +
                                int(outcome[1] == PunchLogic::Outcome::Written);
            const int told = int(outcome[0] == PunchLogic::Outcome::AlreadyIn) +
                             int(outcome[1] == PunchLogic::Outcome::AlreadyIn);
            // Both counts must be exactly one. Two written would be a double record, and a loser
            // with any outcome other than AlreadyIn would leave the employee without the right
            // message.
            QVERIFY2(written == 1 && told == 1, qPrintable(QStringLiteral("outcomes %1 %2: %3 / %4")
                                                               .arg(int(outcome[0]))
                                                               .arg(int(outcome[1]))
                                                               .arg(error[0], error[1])));
            auto check = scratch.open();
            QCOMPARE(openRecords(*check, id), 1);
        }
    }

    // Clock-ins refused while another connection holds an open record for the employee: each
    // failed insert's prepared statement is freed on the server once the transaction is over,
    // so the connection's list of prepared statements does not grow.
    void refusedClockInsLeaveNoStatements()
    {
        if (!ScratchDatabase::postgresConfigured())
            QSKIP("needs the PostgreSQL test server");
        ScratchDatabase scratch(QStringLiteral("postgresql"));
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        auto other = scratch.open();
        fillStation(*other);
        auto station = scratch.open(100);
        const QString id = QStringLiteral("105");
        // The transaction stays open across all the refused attempts. Its uncommitted record for
        // the same employee is what the station's inserts run into.
        QVERIFY(other->beginWrite());
        QVERIFY(
            other->execute(StationSql::insertClockIn(), {id, monday(8, 0).toDbValue(), 0, false}));
        PunchLogic logic(*station);
        const QString prepared = QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements");
        QCOMPARE(logic.clockIn(id, monday(8, 1), false), PunchLogic::Outcome::Locked);
        // Counted after one refused attempt, so that statements the connection keeps for reuse are
        // already included and only growth per refusal would show. The view lists the current
        // session only, so the question has to go through the station's own connection.
        const int before = station->scalar(prepared).toInt();
        for (int i = 0; i < 20; ++i)
            QCOMPARE(logic.clockIn(id, monday(8, 1), false), PunchLogic::Outcome::Locked);
        QCOMPARE(station->scalar(prepared).toInt(), before);
        // Undoes the other record, after which the same station connection must be able to clock
        // in normally despite its 21 refusals.
        other->rollback();
        QCOMPARE(logic.clockIn(id, monday(8, 2), false), PunchLogic::Outcome::Written);
    }

    // A clock-in whose insert fails for a reason of its own while another station's clock-in
    // commits: the station looks again and tells the employee, instead of reporting a failure.
    // A server trigger holds the tardy insert back on a lock the test keeps until station A has
    // written, then refuses it if an open record came.
    void clockInFailingWhileAnotherWins()
    {
        if (!ScratchDatabase::postgresConfigured())
            QSKIP("needs the PostgreSQL test server");
        ScratchDatabase scratch(QStringLiteral("postgresql"));
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        auto a = scratch.open();
        fillStation(*a);
        QString error;
        // Only tardy inserts are held back. Station B therefore punches as tardy and waits, while
        // station A punches as not tardy and passes the trigger freely.
        QVERIFY2(
            scratch.runAsServerAdmin(
                QStringLiteral(
                    "CREATE FUNCTION zt_hold_tardy() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                    "IF NEW.Tardy THEN PERFORM pg_advisory_xact_lock(7311); IF EXISTS (SELECT 1 "
                    "FROM "
                    "HoursWorked WHERE UserId = NEW.UserId AND Type = 0 AND Completed = FALSE) "
                    "THEN RAISE EXCEPTION 'refused by the test'; END IF; END IF; RETURN NEW; END "
                    "$$;\n"
                    "CREATE TRIGGER zt_hold_tardy BEFORE INSERT ON HoursWorked FOR EACH ROW "
                    "EXECUTE FUNCTION zt_hold_tardy();"),
                &error),
            qPrintable(error));
        // An advisory lock taken this way belongs to its session, so the connection that takes it
        // must stay open and also be the one to release it.
        auto gate = scratch.open();
        QVERIFY(gate);
        gate->scalar(QStringLiteral("SELECT pg_advisory_lock(7311)"));
        const QString id = QStringLiteral("105");
        // Both start with values the final checks reject, so a station B that gets no connection
        // fails the test instead of passing unnoticed.
        PunchLogic::Outcome late = PunchLogic::Outcome::Written;
        Conflict lateConflict = Conflict::None;
        std::thread stationB([&] {
            auto b = scratch.open();
            if (!b)
                return;
            PunchLogic logic(*b);
            late = logic.clockIn(id, monday(8, 0), true);
            lateConflict = logic.lastConflict();
        });
        // Once station B is held inside its insert, station A clocks the same employee in.
        const bool held = QTest::qWaitFor(
            [&] {
                return a->scalar(QStringLiteral(
                                     "SELECT COUNT(*) FROM pg_stat_activity WHERE "
                                     "wait_event = 'advisory' AND datname = current_database()"))
                           .toInt() > 0;
            },
            60000);
        PunchLogic stationA(*a);
        // Nothing is verified yet, even if the wait ran out: the lock must first be released and
        // the thread joined, or station B would stay blocked and the test could not end properly.
        const PunchLogic::Outcome first =
            held ? stationA.clockIn(id, monday(8, 0), false) : PunchLogic::Outcome::Failed;
        gate->scalar(QStringLiteral("SELECT pg_advisory_unlock(7311)"));
        stationB.join();
        QVERIFY(held);
        QCOMPARE(first, PunchLogic::Outcome::Written);
        QCOMPARE(late, PunchLogic::Outcome::AlreadyIn);
        // Tells this path apart from staleDecisionWritesNothing, where the check before the insert
        // gives the same outcome with Conflict::None.
        QCOMPARE(lateConflict, Conflict::SecondOpenRecord);
        QCOMPARE(openRecords(*a, id), 1);
        // Only station B punched as tardy, so false proves that the surviving record is station
        // A's.
        QCOMPARE(a->scalar(QStringLiteral("SELECT Tardy FROM HoursWorked WHERE UserId = ?"), {id})
                     .toBool(),
                 false);
    }
};

// The moc output has to be included below because the class with Q_OBJECT is defined in this
// source file and not in a header.
ZEL_TEST_MAIN(TestPunch)
#include "tst_punch.moc"
