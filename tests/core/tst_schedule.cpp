#include "Schedule.h"
#include "TestMain.h"
#include "TestSupport.h"

#include <QTest>

namespace {

// Employee 001 uses template 1 in odd weeks and 2 in even weeks; 002 has no even template;
// 003 names a template that no longer exists. 001 has its own schedule for one week.
void fixture(Database& db)
{
    auto t = [](int h, int m) { return DateTime::fromTime(h, m).toDbString(); };
    QVERIFY(
        db.execute(QStringLiteral("INSERT INTO ScheduleTemplate (SchedTempId, TempName, MonIn1, "
                                  "MonOut1, TueIn1, TueOut1) VALUES (1, 'Days', ?, ?, ?, ?)"),
                   {t(8, 0), t(16, 0), t(8, 0), t(16, 0)}));
    QVERIFY(
        db.execute(QStringLiteral("INSERT INTO ScheduleTemplate (SchedTempId, TempName, MonIn1, "
                                  "MonOut1, MonIn2, MonOut2) VALUES (2, 'Evenings', ?, ?, ?, ?)"),
                   {t(16, 0), t(0, 0), t(6, 0), t(7, 0)}));
    QVERIFY(db.execute(QStringLiteral(
        "INSERT INTO UserInfo (UserId, Name, SchTempIdWeek1, SchTempIdWeek2) VALUES ('001', 'A', "
        "1, 2), ('002', 'B', 1, NULL), ('003', 'C', 9, 9), ('004', 'D', NULL, 1)")));
    // Week of Sunday 4 Jan 2026 (week 2, even): all of Monday empty, Tuesday set.
    QVERIFY(db.execute(QStringLiteral("INSERT INTO UserSchedule (UserId, StartDate, TueIn1, "
                                      "TueOut1) VALUES ('001', ?, ?, ?)"),
                       {DateTime::fromDate(2026, 1, 4).toDbString(), t(9, 30), t(13, 0)}));
}

} // namespace

class TestSchedule : public QObject
{
    Q_OBJECT
private slots:
    void daySchedule_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<DateTime>("date");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QStringList>("times"); // in1 out1 in2 out2, "-" for NoTime
        const QStringList none{"-", "-", "-", "-"};
        for (const QString& e : ScratchDatabase::engines()) {
            auto row = [&](const char* name) {
                return &QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(name)));
            };
            // Monday 12 Jan 2026 is in week 3 (odd): template 1.
            *row("odd week template") << e << "001" << DateTime::fromDate(2026, 1, 12, 7, 0) << true
                                      << QStringList{"08:00", "16:00", "-", "-"};
            // Monday 19 Jan 2026, week 4 (even): template 2, a shift ending at midnight.
            *row("even week, ends at midnight")
                << e << "001" << DateTime::fromDate(2026, 1, 19) << true
                << QStringList{"16:00", "00:00", "06:00", "07:00"};
            *row("own week, empty day")
                << e << "001" << DateTime::fromDate(2026, 1, 5) << true << none;
            *row("own week, set day") << e << "001" << DateTime::fromDate(2026, 1, 6) << true
                                      << QStringList{"09:30", "13:00", "-", "-"};
            *row("no even template")
                << e << "002" << DateTime::fromDate(2026, 1, 19) << false << none;
            *row("template gone") << e << "003" << DateTime::fromDate(2026, 1, 12) << false << none;
            *row("Null odd template")
                << e << "004" << DateTime::fromDate(2026, 1, 12) << false << none;
            *row("unknown employee")
                << e << "999" << DateTime::fromDate(2026, 1, 12) << false << none;
            *row("template day without shifts")
                << e << "001" << DateTime::fromDate(2026, 1, 14) << true << none;
        }
    }
    void daySchedule()
    {
        ZEL_SCRATCH(scratch);
        QFETCH(QString, user);
        QFETCH(DateTime, date);
        QFETCH(bool, found);
        QFETCH(QStringList, times);
        auto db = scratch.open();
        fixture(*db);
        DaySchedule s;
        QCOMPARE(bGetDaySchedule(*db, user, date, s), found);
        auto show = [](const DateTime& t) {
            return t.isNoTime() ? QStringLiteral("-") : DateFormat::hhmm24(t);
        };
        QCOMPARE((QStringList{show(s.in1), show(s.out1), show(s.in2), show(s.out2)}), times);
        if (times[1] == QLatin1String("00:00"))
            QCOMPARE(s.out1.seconds(), 0); // midnight is time 0, not NoTime
    }

    void weekUsesTheGivenDaysParity()
    {
        ScratchDatabase scratch;
        auto db = scratch.open();
        fixture(*db);
        // Week of Sunday 28 Dec 2025: the Sunday is in week 53 (odd) of 2025, the Thursday in
        // week 1 of 2026; the week form follows the day it is given.
        WeekSchedule w;
        QVERIFY(bGetWeekSchedule(*db, QStringLiteral("001"), DateTime::fromDate(2025, 12, 28), w));
        QCOMPARE(DateFormat::hhmm24(w.in1[1]), QStringLiteral("08:00"));
        QCOMPARE(DateFormat::hhmm24(w.out1[2]), QStringLiteral("16:00"));
        QVERIFY(w.in1[0].isNoTime());
        QVERIFY(bGetWeekSchedule(*db, QStringLiteral("001"), DateTime::fromDate(2026, 1, 7), w));
        QVERIFY(w.in1[1].isNoTime());
        QCOMPARE(DateFormat::hhmm24(w.in1[2]), QStringLiteral("09:30"));
    }
};

ZEL_TEST_MAIN(TestSchedule)
#include "tst_schedule.moc"
