/*
 * Checks how a schedule is found for an employee and how its shifts are measured, in three layers.
 * The database tests fill a scratch database through one fixture and ask for a single day or a
 * whole week, so they cover the queries as well as the choice of row. The week rule is also run on
 * records built in memory, with no database involved. A third group checks the conversion of an in
 * and out pair to minutes, where 00:00 as an out time means the end of the day. The fixture rows
 * and the in-memory templates are separate data with different days set, so changing one leaves
 * the expectations of the other alone.
 */
#include "Schedule.h"
#include "TestMain.h"
#include "TestSupport.h"

#include <QTest>

namespace {

// Employee 001 uses template 1 in odd weeks and 2 in even weeks; 002 has no even template;
// 003 names a template that no longer exists. 001 has its own schedule for one week.
void fixture(Database& db)
{
    // Gives a time of day in the text form the database stores, with no calendar date of its own.
    auto t = [](int h, int m) { return DateTime::fromTime(h, m).toDbString(); };
    // QVERIFY returns from the function it stands in, so this helper has to return void. Days not
    // named in the insert stay Null: template 1 has shifts on Monday and Tuesday and none on
    // Wednesday, which the "template day without shifts" row relies on.
    QVERIFY(
        db.execute(QStringLiteral("INSERT INTO ScheduleTemplate (SchedTempId, TempName, MonIn1, "
                                  "MonOut1, TueIn1, TueOut1) VALUES (1, 'Days', ?, ?, ?, ?)"),
                   {t(8, 0), t(16, 0), t(8, 0), t(16, 0)}));
    // Monday's first shift ends at 00:00 and its second, 06:00 to 07:00, is earlier in the day.
    // The pairs must therefore come back in column order and not sorted by time.
    QVERIFY(
        db.execute(QStringLiteral("INSERT INTO ScheduleTemplate (SchedTempId, TempName, MonIn1, "
                                  "MonOut1, MonIn2, MonOut2) VALUES (2, 'Evenings', ?, ?, ?, ?)"),
                   {t(16, 0), t(0, 0), t(6, 0), t(7, 0)}));
    // SchTempIdWeek1 serves odd weeks and SchTempIdWeek2 even ones. 004 is the mirror of 002: its
    // odd template is Null, so an odd week must find nothing even though an even template is set.
    QVERIFY(db.execute(QStringLiteral(
        "INSERT INTO UserInfo (UserId, Name, SchTempIdWeek1, SchTempIdWeek2) VALUES ('001', 'A', "
        "1, 2), ('002', 'B', 1, NULL), ('003', 'C', 9, 9), ('004', 'D', NULL, 1)")));
    // Week of Sunday 4 Jan 2026 (week 2, even): all of Monday empty, Tuesday set.
    QVERIFY(db.execute(QStringLiteral("INSERT INTO UserSchedule (UserId, StartDate, TueIn1, "
                                      "TueOut1) VALUES ('001', ?, ?, ?)"),
                       {DateTime::fromDate(2026, 1, 4).toDbString(), t(9, 30), t(13, 0)}));
}

// A time of day "hh:mm[:ss]" as seconds; "-" is a missing time.
std::optional<int> secsOf(const QString& t)
{
    // The missing time has to be caught before the split, because the code below reads both an
    // hour and a minute part.
    if (t == QLatin1String("-"))
        return std::nullopt;
    const QStringList p = t.split(QLatin1Char(':'));
    // Seconds are optional: "22:00:59" gives 79259 and "08:00" gives 28800. There is no range
    // check, so the test rows must hold valid times.
    return p[0].toInt() * 3600 + p[1].toInt() * 60 + (p.size() > 2 ? p[2].toInt() : 0);
}

// Seconds are cut, not rounded: 34200 gives "09:30", and 34259 would give the same.
QString hhmm(int secs)
{
    return QStringLiteral("%1:%2")
        .arg(secs / 3600, 2, 10, QLatin1Char('0'))
        .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'));
}

// Template 1: Monday 08:00-16:00, Thursday 08:00-12:00. Template 2: Sunday 10:00-14:00, Monday
// 16:00-00:00 and 06:00-07:00, Thursday 13:00-17:00. An own week: Tuesday 09:30-13:00 only.
QHash<int, ShiftRecord> templates()
{
    // The first index is the day with 0 for Sunday, the second the shift, 1 or 2. Values are
    // seconds since midnight, and a pair that is never assigned stays without a value.
    ShiftRecord one, two;
    one.in(1, 1) = 8 * 3600;
    one.out(1, 1) = 16 * 3600;
    one.in(4, 1) = 8 * 3600;
    one.out(4, 1) = 12 * 3600;
    two.in(0, 1) = 10 * 3600;
    two.out(0, 1) = 14 * 3600;
    two.in(1, 1) = 16 * 3600;
    // A stored 0 is midnight, not an absent time. The two differ only in whether the optional
    // holds a value.
    two.out(1, 1) = 0;
    two.in(1, 2) = 6 * 3600;
    two.out(1, 2) = 7 * 3600;
    two.in(4, 1) = 13 * 3600;
    two.out(4, 1) = 17 * 3600;
    return {{1, one}, {2, two}};
}

// Tuesday has no shift in either template, and the templates' own days are empty here. A week
// mixed from both sources would therefore show up at once in the expected list.
ShiftRecord ownWeek()
{
    ShiftRecord r;
    // 9 × 3600 + 1800 is 34200 seconds, or 09:30.
    r.in(2, 1) = 9 * 3600 + 1800;
    r.out(2, 1) = 13 * 3600;
    return r;
}

// Each day of a resolved week: "x" without a schedule, else its shifts ("" for none).
QStringList shown(const ResolvedWeek& w)
{
    // The list has seven entries, Sunday first, matching the order in the test rows.
    QStringList days;
    for (int d = 0; d < 7; ++d) {
        QStringList shifts;
        // Tests whether the in time is present, not its value, so a shift starting at midnight (0)
        // is still listed. Shift 1 comes before shift 2 whatever their times, hence "16:00-00:00
        // 06:00-07:00".
        for (int k = 1; k <= 2; ++k)
            if (w.shifts.in(d, k))
                shifts << hhmm(*w.shifts.in(d, k)) + QLatin1Char('-') +
                              hhmm(w.shifts.out(d, k).value_or(-1));
        // The found flag decides between "x" and the shift text. A day that has a schedule but no
        // shifts gives an empty string, and the tests depend on that difference.
        days << (w.found[std::size_t(d)] ? shifts.join(QLatin1Char(' ')) : QStringLiteral("x"));
    }
    return days;
}

} // namespace

class TestSchedule : public QObject
{
    Q_OBJECT
private slots:
    // The cases are repeated for each available engine, with the engine's name in front of the row
    // name to keep the rows apart. The first case passes 07:00 along with the date, so a time of
    // day must not disturb the lookup.
    void daySchedule_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<DateTime>("date");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QStringList>("times"); // in1 out1 in2 out2, "-" for NoTime
        const QStringList none{"-", "-", "-", "-"};
        for (const QString& e : ScratchDatabase::engines()) {
            // newRow returns a reference, and a lambda with a deduced return type would try to
            // copy the object behind it. Returning its address avoids the copy, which is why the
            // rows start with a star.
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
        // Rows that expect no schedule also expect four missing times, so the result is checked
        // even when the function returns false.
        DaySchedule s;
        QCOMPARE(bGetDaySchedule(*db, user, date, s), found);
        auto show = [](const DateTime& t) {
            return t.isNoTime() ? QStringLiteral("-") : DateFormat::hhmm24(t);
        };
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE((QStringList{show(s.in1), show(s.out1), show(s.in2), show(s.out2)}), times);
        if (times[1] == QLatin1String("00:00"))
            QCOMPARE(s.out1.seconds(), 0); // midnight is time 0, not NoTime
    }

    // The one measure of a shift, in both of its forms.
    void shiftMinutesOfAPair_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::addColumn<int>("start"); // -1: no shift
        QTest::addColumn<int>("end");
        // 8 × 60 is 480 and 16 × 60 + 30 is 990: both ends are minutes counted from midnight.
        QTest::newRow("day shift") << "08:00"
                                   << "16:30" << 480 << 990;
        // An out time of 00:00 counts as minute 1440, the end of the same day, which keeps the end
        // above the start.
        QTest::newRow("ends at midnight") << "16:00"
                                          << "00:00" << 960 << 1440;
        // Both ends are cut to whole minutes first. 22:00:59 becomes 1320, and 00:00:30 falls in
        // minute 0, so it still counts as midnight and gives 1440.
        QTest::newRow("midnight with seconds") << "22:00:59"
                                               << "00:00:30" << 1320 << 1440;
        QTest::newRow("starts at midnight") << "00:00"
                                            << "06:00" << 0 << 360;
        // The same minute at both ends is a shift here because an out at midnight is moved to
        // 1440.
        QTest::newRow("whole day") << "00:00"
                                   << "00:00" << 0 << 1440;
        QTest::newRow("last minute") << "23:59"
                                     << "00:00" << 1439 << 1440;
        // Minute 360 lies before 1320 and is not midnight, so there is no shift; it is not carried
        // into the next day.
        QTest::newRow("across midnight") << "22:00"
                                         << "06:00" << -1 << -1;
        // In seconds the out time is later, but both fall in minute 480, so nothing is left to
        // count.
        QTest::newRow("out equals in") << "08:00"
                                       << "08:00:40" << -1 << -1;
        QTest::newRow("no out") << "08:00"
                                << "-" << -1 << -1;
        QTest::newRow("no in") << "-"
                               << "16:00" << -1 << -1;
    }
    void shiftMinutesOfAPair()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QFETCH(int, start);
        QFETCH(int, end);
        const auto expected =
            start < 0 ? std::nullopt : std::optional<ShiftMinutes>(ShiftMinutes{start, end});
        // The same expectation is put to the form taking optional seconds and, below, to the one
        // taking DateTime, so the two cannot drift apart.
        QCOMPARE(shiftMinutes(secsOf(in), secsOf(out)), expected);
        auto time = [](const QString& t) {
            const auto s = secsOf(t);
            return s ? DateTime::fromSeconds(*s) : DateTime::noTime();
        };
        QCOMPARE(shiftMinutes(time(in), time(out)), expected);
    }

    // The rule on rows already read: own week before templates, the template by parity.
    void resolveAWeek_data()
    {
        // 0 stands for no template. 9 is an id that templates() does not hold.
        QTest::addColumn<int>("week1");
        QTest::addColumn<int>("week2");
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("parity"); // odd, even, or mixed: the week of 31 Dec 2028
        QTest::addColumn<QStringList>("days");
        const QStringList none{"x", "x", "x", "x", "x", "x", "x"};
        QTest::newRow("odd week: first template")
            << 1 << 2 << false << "odd"
            << QStringList{"", "08:00-16:00", "", "", "08:00-12:00", "", ""};
        QTest::newRow("even week: second template, to midnight")
            << 1 << 2 << false << "even"
            << QStringList{"10:00-14:00", "16:00-00:00 06:00-07:00", "", "", "13:00-17:00", "", ""};
        // The odd template has shifts on Monday and Thursday, yet both days come out empty: an own
        // week replaces the template as a whole, not day by day.
        QTest::newRow("own week wins, its empty days too")
            << 1 << 2 << true << "odd" << QStringList{"", "", "09:30-13:00", "", "", "", ""};
        QTest::newRow("own week without templates")
            << 0 << 0 << true << "even" << QStringList{"", "", "09:30-13:00", "", "", "", ""};
        QTest::newRow("no template for the parity") << 1 << 0 << false << "even" << none;
        QTest::newRow("template gone") << 9 << 9 << false << "odd" << none;
        // Sunday 31 December 2028 is in week 54 (even), the rest in week 1 of 2029 (odd).
        QTest::newRow("week spanning 1 January")
            << 1 << 2 << false << "mixed"
            << QStringList{"10:00-14:00", "08:00-16:00", "", "", "08:00-12:00", "", ""};
        // Without an odd template only the Sunday, which is still in the even week, has a
        // schedule. The lookup is therefore made per day, not once for the week.
        QTest::newRow("week spanning 1 January, one template")
            << 0 << 2 << false << "mixed"
            << QStringList{"10:00-14:00", "x", "x", "x", "x", "x", "x"};
    }
    void resolveAWeek()
    {
        QFETCH(int, week1);
        QFETCH(int, week2);
        QFETCH(bool, own);
        QFETCH(QString, parity);
        QFETCH(QStringList, days);
        const WeekParity mixed(DateTime::fromDate(2028, 12, 31));
        // Makes sure the chosen week really holds both parities; otherwise the "mixed" rows would
        // test an ordinary week.
        QVERIFY(mixed.mixed);
        const WeekParity p =
            parity == QLatin1String("mixed") ? mixed : WeekParity::of(parity == "even");
        const ShiftRecord week = ownWeek();
        // A null pointer means the employee has no own week.
        QCOMPARE(shown(resolveWeek(week1, week2, own ? &week : nullptr, p, templates())), days);
    }

    void weekUsesTheGivenDaysParity()
    {
        ScratchDatabase scratch;
        auto db = scratch.open();
        fixture(*db);
        // Week of Sunday 28 Dec 2025: the Sunday is in week 53 (odd) of 2025, the Thursday in
        // week 1 of 2026; the week form follows the day it is given.
        WeekSchedule w;
        // Index 0 is Sunday. Template 1 fills Monday and Tuesday and leaves Sunday as NoTime.
        QVERIFY(bGetWeekSchedule(*db, QStringLiteral("001"), DateTime::fromDate(2025, 12, 28), w));
        QCOMPARE(DateFormat::hhmm24(w.in1[1]), QStringLiteral("08:00"));
        QCOMPARE(DateFormat::hhmm24(w.out1[2]), QStringLiteral("16:00"));
        QVERIFY(w.in1[0].isNoTime());
        // Wednesday 7 January belongs to the week of Sunday 4 January, so the own week is found
        // from a day in its middle. The same object is reused: Monday held 08:00 from the first
        // call and must now be cleared.
        QVERIFY(bGetWeekSchedule(*db, QStringLiteral("001"), DateTime::fromDate(2026, 1, 7), w));
        QVERIFY(w.in1[1].isNoTime());
        QCOMPARE(DateFormat::hhmm24(w.in1[2]), QStringLiteral("09:30"));
    }
};

ZEL_TEST_MAIN(TestSchedule)
#include "tst_schedule.moc"
