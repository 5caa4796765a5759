/*
 * Checks the time arithmetic behind punches and reports: rounding, minutes worked, the lunch rule,
 * hours as text, week numbers, date formats and the offsets of the site's zone. Most tests come in
 * pairs, where the _data method fills a table and the method of the same name runs once for each
 * row. The hours tests loop over whole ranges instead, since their errors show only at single
 * values. The offset test alone depends on shared state: it sets the site's zone, which the calls
 * after it then use without being told.
 */
#include "TestMain.h"
#include "TestSupport.h"
#include "TimeCalc.h"

#include <QTest>
#include <cstdlib>

class TestTime : public QObject
{
    Q_OBJECT
private slots:
    // A time goes to the nearest multiple of n minutes, and a tie goes up. The rows sit just on
    // either side of the halfway point.
    void roundTime_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<DateTime>("in");
        QTest::addColumn<DateTime>("expected");
        auto at = [](int h, int m, int s = 0) { return DateTime::fromDate(2026, 3, 4, h, m, s); };
        // Only the whole minute is judged: 7 is less than half of 15, so the time goes down. With
        // its 45 seconds counted it would be 7.75 and go up. The seconds are carried over
        // unchanged.
        QTest::newRow("15: 08:07:45 down, seconds kept") << 15 << at(8, 7, 45) << at(8, 0, 45);
        QTest::newRow("15: 08:08 up") << 15 << at(8, 8) << at(8, 15);
        QTest::newRow("15: 08:52 down") << 15 << at(8, 52) << at(8, 45);
        QTest::newRow("15: 08:53 up") << 15 << at(8, 53) << at(9, 0);
        QTest::newRow("0: unchanged") << 0 << at(8, 7, 45) << at(8, 7, 45);
        // 5 is exactly half of 10, and the tie goes up.
        QTest::newRow("10: half rounds up") << 10 << at(8, 5) << at(8, 10);
        // The marks are 10:00, 10:25 and 10:50. 10:59 is 9 minutes past the last one, under 12.5,
        // so it goes down; 10:38 is 13 past 10:25 and goes up.
        QTest::newRow("25: 10:59 down to 10:50") << 25 << at(10, 59) << at(10, 50);
        QTest::newRow("25: 10:38 up to 10:50") << 25 << at(10, 38) << at(10, 50);
        QTest::newRow("25: 10:13 up to 10:25") << 25 << at(10, 13) << at(10, 25);
        // 23:53 is 8 minutes past 23:45 and goes up to midnight, which has to carry into the next
        // day. The two rows below carry into a new month and a new year.
        QTest::newRow("15: across midnight")
            << 15 << at(23, 53) << DateTime::fromDate(2026, 3, 5, 0, 0);
        QTest::newRow("15: across a leap day")
            << 15 << DateTime::fromDate(2024, 2, 29, 23, 58) << DateTime::fromDate(2024, 3, 1);
        QTest::newRow("15: across the year")
            << 15 << DateTime::fromDate(2025, 12, 31, 23, 55) << DateTime::fromDate(2026, 1, 1);
    }
    void roundTime()
    {
        QFETCH(int, n);
        QFETCH(DateTime, in);
        QFETCH(DateTime, expected);
        // Compared as text, so a failed row prints both times.
        QCOMPARE(dRoundTime(in, n).toDbString(), expected.toDbString());
    }

    void workedMinutes_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<DateTime>("in");
        QTest::addColumn<DateTime>("out");
        QTest::addColumn<int>("minutes");
        auto at = [](int h, int m, int s = 0) { return DateTime::fromDate(2026, 3, 4, h, m, s); };
        // The exact span is 479 minutes and 25 seconds. Dropping the seconds of each time first
        // gives 08:00 to 16:00, which is 480.
        QTest::newRow("no rounding, seconds ignored") << 0 << at(8, 0, 45) << at(16, 0, 10) << 480;
        // Each punch is rounded before the subtraction: 08:00 to 16:00 is 480, where the raw times
        // are 494 minutes apart.
        QTest::newRow("15: 07:53 to 16:07") << 15 << at(7, 53) << at(16, 7) << 480;
        QTest::newRow("out before in is negative") << 0 << at(16, 0) << at(8, 0) << -480;
        QTest::newRow("overnight")
            << 15 << at(22, 0) << DateTime::fromDate(2026, 3, 5, 6, 2) << 480;
        // 30 x 1440 is 43200, more than the 32767 a 16-bit number can hold.
        QTest::newRow("beyond Int16 is kept whole")
            << 0 << at(8, 0) << at(8, 0).addDays(30) << 30 * 1440;
    }
    void workedMinutes()
    {
        QFETCH(int, n);
        QFETCH(DateTime, in);
        QFETCH(DateTime, out);
        QFETCH(int, minutes);
        QCOMPARE(nWorkedMinutes(in, out, n), minutes);
    }

    void lunch_data()
    {
        QTest::addColumn<QVariant>("lunchPunchOut");
        QTest::addColumn<QVariant>("hoursForLunch");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("applies");
        // The limit is in hours and the work in minutes: 5 x 60 = 300, and reaching the limit is
        // enough.
        QTest::newRow("300 at 5 hours") << QVariant(false) << QVariant(5) << 300 << true;
        QTest::newRow("299 at 5 hours") << QVariant(false) << QVariant(5) << 299 << false;
        QTest::newRow("punches out for lunch") << QVariant(true) << QVariant(5) << 600 << false;
        // Null counts like true here: no lunch is applied, however long the day.
        QTest::newRow("LunchPunchOut Null") << QVariant() << QVariant(5) << 600 << false;
        QTest::newRow("HoursForLunch Null") << QVariant(false) << QVariant() << 600 << false;
        // Zero is a real limit, which 0 minutes already reach, while Null means that there is no
        // limit to reach.
        QTest::newRow("HoursForLunch 0") << QVariant(false) << QVariant(0) << 0 << true;
    }
    void lunch()
    {
        QFETCH(QVariant, lunchPunchOut);
        QFETCH(QVariant, hoursForLunch);
        QFETCH(int, minutes);
        QFETCH(bool, applies);
        QCOMPARE(bLunchApplies(lunchPunchOut, hoursForLunch, minutes), applies);
    }

    // Every whole minute up to 100,000 against the decimal hours written out in full and cut
    // after the hundredths: the text of the number, not its binary approximation.
    void hoursOfWholeMinutes()
    {
        for (int m = -100000; m <= 100000; ++m) {
            // Nine decimals put the rounding far behind the hundredths. 40 minutes give
            // 0.666666667, which is cut to 0.66 and not rounded to 0.67.
            const QString full = QString::number(std::abs(m) / 60.0, 'f', 9);
            // The minus sign is added by hand because the digits come from the absolute value.
            // Zero gets none.
            const QString expected = (m < 0 && std::abs(m) >= 1 ? QStringLiteral("-") : QString()) +
                                     full.left(full.indexOf(QLatin1Char('.')) + 3);
            if (sFormatHours(m) != expected)
                QFAIL(qPrintable(QStringLiteral("%1 minutes: %2, expected %3")
                                     .arg(m)
                                     .arg(sFormatHours(m), expected)));
        }
    }

    // Hours typed with two decimals are stored as hours x 60 and must show as typed, alone and
    // summed.
    void hoursTypedWithTwoDecimals()
    {
        for (int cents = 0; cents <= 10000; ++cents) {
            // Padded to two digits, so 705 becomes "7.05" and not "7.5".
            const QString typed =
                QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
            // The product may land just under the exact value in binary, and a plain cut would
            // then show one hundredth too little.
            const double minutes = typed.toDouble() * 60.0;
            // The negative must show the same digits behind a minus sign, except that minus zero
            // shows as plain "0.00".
            if (sFormatHours(minutes) != typed ||
                sFormatHours(-minutes) != (cents ? "-" : "") + typed)
                QFAIL(qPrintable(typed + QStringLiteral(" h shows as ") + sFormatHours(minutes)));
        }
        // 50 x 0.33 is 16.50, but fifty additions also gather fifty small errors, which must not
        // reach the hundredths.
        double fifty = 0;
        for (int i = 0; i < 50; ++i)
            fifty += 0.33 * 60.0;
        QCOMPARE(sFormatHours(fifty), QStringLiteral("16.50"));
        QCOMPARE(sFormatHours(72), QStringLiteral("1.20"));
        QCOMPARE(sFormatHours(5493), QStringLiteral("91.55"));
        QCOMPARE(sFormatHours(1998.6), QStringLiteral("33.31"));
        QCOMPARE(sFormatHours(-1998.6), QStringLiteral("-33.31"));
        // 5999999940 / 60 is 99999999. The minutes no longer fit in 32 bits.
        QCOMPARE(sFormatHours(5999999940.0), QStringLiteral("99999999.00"));
    }

    void weeks_data()
    {
        QTest::addColumn<DateTime>("day");
        QTest::addColumn<DateTime>("sunday");
        QTest::addColumn<int>("week");
        // Week 1 starts on 1 January and each Sunday starts the next. 1 January 2000 was a
        // Saturday and is week 1 by itself, 2 January opens week 2, and 27 February, eight weeks
        // later, opens week 10.
        QTest::newRow("Wed 1 Mar 2000")
            << DateTime::fromDate(2000, 3, 1) << DateTime::fromDate(2000, 2, 27) << 10;
        // The time of day is dropped: 13:05 on a Sunday gives midnight of that same day.
        QTest::newRow("a Sunday is its own")
            << DateTime::fromDate(2000, 2, 27, 13, 5) << DateTime::fromDate(2000, 2, 27) << 10;
        QTest::newRow("1996 Sat 6 Jan week 1")
            << DateTime::fromDate(1996, 1, 6) << DateTime::fromDate(1995, 12, 31) << 1;
        QTest::newRow("1996 Sun 7 Jan week 2")
            << DateTime::fromDate(1996, 1, 7) << DateTime::fromDate(1996, 1, 7) << 2;
        QTest::newRow("2023 begins on Sunday")
            << DateTime::fromDate(2023, 1, 1) << DateTime::fromDate(2023, 1, 1) << 1;
        QTest::newRow("2023 next Sunday week 2")
            << DateTime::fromDate(2023, 1, 8) << DateTime::fromDate(2023, 1, 8) << 2;
        QTest::newRow("31 Dec 2025 (Wed) week 53")
            << DateTime::fromDate(2025, 12, 31) << DateTime::fromDate(2025, 12, 28) << 53;
        // The same Sunday as in the row above, yet the count starts again at 1. Week 53 is
        // followed by week 1, so two odd numbers meet at this new year.
        QTest::newRow("1 Jan 2026 (Thu) week 1, same Sunday")
            << DateTime::fromDate(2026, 1, 1) << DateTime::fromDate(2025, 12, 28) << 1;
        QTest::newRow("leap day 2024")
            << DateTime::fromDate(2024, 2, 29) << DateTime::fromDate(2024, 2, 25) << 9;
        QTest::newRow("1 Mar 2024 after leap day")
            << DateTime::fromDate(2024, 3, 3) << DateTime::fromDate(2024, 3, 3) << 10;
    }
    void weeks()
    {
        QFETCH(DateTime, day);
        QFETCH(DateTime, sunday);
        QFETCH(int, week);
        QCOMPARE(dSundayOfWeek(day).toDbString(), sunday.toDbString());
        QCOMPARE(nWeekNumber(day), week);
        QCOMPARE(bEvenWeek(day), week % 2 == 0);
    }

    void dateValue()
    {
        // Day numbers and NoTime as the serial date values they stand for.
        QCOMPARE(DateTime::noTime().serial(), 2.0);
        // NoTime is the same value as midnight on 1 January 1900, day 2 counted from 30 December
        // 1899, so the two cannot be told apart.
        QCOMPARE(DateTime::fromDate(1900, 1, 1).isNoTime(), true);
        QCOMPARE(DateTime::fromTime(12, 0).serial(), 0.5);
        // Days count from Sunday as 1.
        QCOMPARE(DateTime::fromDate(1996, 3, 15).dayOfWeek(), 6); // a Friday
        // A bare time lies on day zero, so this text and fromTime must give the same value.
        const auto parsed = DateTime::parse(QStringLiteral("1899-12-30 16:00:00"));
        QVERIFY(parsed.has_value());
        QCOMPARE(*parsed, DateTime::fromTime(16, 0));
        // A thirteenth month gives no value; it does not roll over into the next year.
        QVERIFY(!DateTime::parse(QStringLiteral("2026-13-01 00:00:00")).has_value());
    }

    void formats()
    {
        const DateTime d = DateTime::fromDate(1996, 3, 4, 13, 5);
        QCOMPARE(DateFormat::hhmmAmPm(d), QStringLiteral("01:05 PM"));
        QCOMPARE(DateFormat::hhmmAP(d), QStringLiteral("01:05 p"));
        // Hour 0 shows as 12 on the twelve-hour clock.
        QCOMPARE(DateFormat::hmmAmPm(DateTime::fromTime(0, 7)), QStringLiteral("12:07 AM"));
        QCOMPARE(DateFormat::longDate(d), QStringLiteral("Monday, Mar 4 1996"));
        QCOMPARE(DateFormat::dayAbbrev(d), QStringLiteral("Mon"));
        QCOMPARE(DateFormat::fixed2(7.5), QStringLiteral("7.50"));
        // Fifteen significant digits, one before the point and fourteen after it. The rows below
        // show that trailing zeros are dropped.
        QCOMPARE(DateFormat::plainNumber(440.0 / 60.0), QStringLiteral("7.33333333333333"));
        QCOMPARE(DateFormat::plainNumber(8.0), QStringLiteral("8"));
        QCOMPARE(DateFormat::plainNumber(0.25), QStringLiteral("0.25"));
        // Only the year is checked, which leaves the order of day and month and the separators
        // open.
        QVERIFY(DateFormat::shortDate(d).contains(QStringLiteral("1996")));
    }

    // A wall-clock time in the site's zone has one offset, two in the hour an autumn change
    // repeats (summer time first) and none in the hour a spring change skips; the site's clock
    // at a UTC instant reads back as the same instant, whatever this machine's zone.
    void siteOffsets_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<DateTime>("wall");
        QTest::addColumn<QVector<qint32>>("offsets");
        const auto t = [](int mo, int d, int h, int mi) {
            return DateTime::fromDate(2026, mo, d, h, mi);
        };
        // Offsets are minutes east of UTC, so New York's summer time is -240.
        QTest::newRow("New York summer")
            << QByteArray("America/New_York") << t(7, 1, 12, 0) << QVector<qint32>{-240};
        QTest::newRow("New York repeated")
            << QByteArray("America/New_York") << t(11, 1, 1, 30) << QVector<qint32>{-240, -300};
        // The repeated hour runs from 01:00 up to, but not including, 02:00, so this time is
        // single again.
        QTest::newRow("New York after")
            << QByteArray("America/New_York") << t(11, 1, 2, 0) << QVector<qint32>{-300};
        QTest::newRow("New York skipped")
            << QByteArray("America/New_York") << t(3, 8, 2, 30) << QVector<qint32>{};
        QTest::newRow("Berlin repeated")
            << QByteArray("Europe/Berlin") << t(10, 25, 2, 59) << QVector<qint32>{120, 60};
        QTest::newRow("Berlin skipped")
            << QByteArray("Europe/Berlin") << t(3, 29, 2, 0) << QVector<qint32>{};
        QTest::newRow("Berlin just after")
            << QByteArray("Europe/Berlin") << t(3, 29, 3, 0) << QVector<qint32>{120};
    }
    void siteOffsets()
    {
        QFETCH(QByteArray, zone);
        QFETCH(DateTime, wall);
        QFETCH(QVector<qint32>, offsets);
        // A machine zone far from both sites: if its clock slipped into the calculation, the
        // offsets would be wrong. The object has a name so that it lasts until the row is done.
        const ZoneScope machine("Pacific/Kiritimati");
        // Must come before the site:: calls below, which take no zone of their own.
        site::setZone(QTimeZone(zone));
        QCOMPARE(site::offsetsAt(wall), offsets);
        // In the repeated hour 01:30 is 05:30 UTC at -240 and 06:30 UTC at -300. Each must read
        // back with its own offset and not just the same wall time. A skipped time has no offset,
        // and the loop does nothing.
        for (qint32 o : offsets) {
            const Moment m{wall, o};
            QCOMPARE(site::fromUtcSeconds(m.utcSeconds()), m);
        }
        // A skipped time reads as the clock would have shown it without the change.
        if (offsets.isEmpty())
            QCOMPARE(site::offsetAt(wall), zone == "Europe/Berlin" ? 60 : -300);
    }
};

ZEL_TEST_MAIN(TestTime)
#include "tst_time.moc"
