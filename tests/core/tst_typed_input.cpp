/*
 * Checks how typed dates and times of day are read, against tables of input and expected result. A
 * slot ending in _data fills the table that Qt Test feeds, row by row, to the slot of the same
 * name, so a new case is just a new row. Input that must be refused is marked by a value that no
 * accepted input can have: an invalid QDate, or -1 minutes.
 */
#include "TestMain.h"
#include "TypedInput.h"

#include <QTest>

// Typed dates are read in the locale's short form, in numbers in the same order, or as ISO;
// typed times of day on the clock the window shows.
class TestTypedInput : public QObject
{
    Q_OBJECT
private slots:
    void typedDates_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected"); // invalid: not a date
        const QDate dec1(2026, 12, 1);
        const QDate jan12(2026, 1, 12);
        // The values must be streamed in the order and types of the columns above; the tag names
        // the row when it fails.
        auto row = [](const char* tag, const char* loc, const char* text, QDate d) {
            QTest::newRow(tag) << QString::fromLatin1(loc) << QString::fromLatin1(text) << d;
        };
        row("C short date", "C", "1 Dec 2026", dec1);
        row("C numbers", "C", "1/12/2026", dec1);
        // In the C locale numbers are day first, so 12/1 is 12 January. In en_US it is 1/12 that
        // gives the same date, as a later row shows.
        row("C numbers day first", "C", "12/1/2026", jan12);
        row("C dashes and two-digit year", "C", "1-12-26", dec1);
        row("C dots and spaces", "C", " 01.12.2026 ", dec1);
        row("C ISO", "C", "2026-12-01", dec1);
        row("C ISO with slashes", "C", "2026/12/1", dec1);
        // A two-digit 26 becomes 2026 and 70 becomes 1970, so the century changes somewhere after
        // 26 and no later than 70.
        row("C pivot year", "C", "1/12/70", QDate(1970, 12, 1));
        row("US short date", "en_US", "12/1/26", dec1);
        row("US four-digit year", "en_US", "12/1/2026", dec1);
        row("US ISO", "en_US", "2026-12-01", dec1);
        row("German short date", "de_DE", "01.12.26", dec1);
        row("German numbers with slashes", "de_DE", "1/12/2026", dec1);
        // Refused, not rolled over to 1 December.
        row("no day 31 in November", "C", "31/11/2026", QDate());
        row("month 13", "C", "1/13/2026", QDate());
        row("three-digit year", "C", "1/12/202", QDate());
        row("words", "C", "tomorrow", QDate());
        row("two parts", "C", "1/12", QDate());
        row("before 1900", "C", "1/12/1899", QDate());
        row("US numbers are month first", "en_US", "1/12/2026", jan12);
        row("empty", "C", "", QDate());
    }
    void typedDates()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        const auto d = parseTypedDate(text, QLocale(locale));
        // Acceptance is compared first, so a refused row ends well without reading an empty
        // optional.
        QCOMPARE(d.has_value(), expected.isValid());
        if (d)
            QCOMPARE(d->date(), expected);
    }

    // What the windows write, they read back.
    void shownDatesReadBack()
    {
        // Both 9 and 3 can be a month, so swapping day and month would give 3 September and fail
        // here.
        const DateTime d = DateTime::fromDate(2026, 3, 9);
        QCOMPARE(parseTypedDate(DateFormat::shortDate(d))->date(), d.date());
    }

    void timesOfDay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("form");    // ClockForm
        QTest::addColumn<int>("minutes"); // of the day; -1: not a time on that clock
        const int either = int(ClockForm::Either);
        const int h24 = int(ClockForm::TwentyFour);
        const int h12 = int(ClockForm::TwelveHour);
        auto row = [](const char* tag, const char* text, int form, int minutes) {
            QTest::newRow(tag) << QString::fromLatin1(text) << form << minutes;
        };
        row("24-hour", "17:05", either, 17 * 60 + 5);
        row("one-digit hour", "8:30", either, 8 * 60 + 30);
        row("midnight", "00:00", h24, 0);
        row("last minute", "23:59", h24, 23 * 60 + 59);
        row("hour 24", "24:00", h24, -1);
        row("minute 60", "10:60", either, -1);
        row("PM", "05:00 PM", either, 17 * 60);
        row("a and spaces", " 9 : 15 a ", either, 9 * 60 + 15);
        // Hour 12 counts as 0 before AM or PM is applied: 12:10 AM is minute 10, 12:10 pm is 12 *
        // 60 + 10 = 730.
        row("12 AM is midnight", "12:10 AM", h12, 10);
        row("12 PM is noon", "12:10 pm", h12, 12 * 60 + 10);
        row("no hour 0 on a 12-hour clock", "00:30 AM", h12, -1);
        row("no hour 13 with PM", "13:00 PM", either, -1);
        row("AM on a 24-hour clock", "09:00 AM", h24, -1);
        row("no AM/PM on a 12-hour clock", "09:00", h12, -1);
        row("no colon", "0900", either, -1);
        row("empty", "", either, -1);
    }
    void timesOfDay()
    {
        QFETCH(QString, text);
        QFETCH(int, form);
        QFETCH(int, minutes);
        const std::optional<DateTime> t = parseTimeOfDay(text, ClockForm(form));
        // A refused text becomes -1 to match its row; 17:05 becomes 17 * 60 + 5 = 1025.
        QCOMPARE(t ? t->hour() * 60 + t->minute() : -1, minutes);
        // The result must carry a time alone, with the date part of a default DateTime.
        if (t)
            QCOMPARE(t->datePart(), DateTime());
    }

    void unreadableDateGivesExamples()
    {
        // The message quotes the text without its outer spaces and builds its examples from the
        // date passed in, in the order of the locale.
        QCOMPARE(
            unreadableDate(QStringLiteral(" 40/1 "), DateTime::fromDate(2026, 12, 1), QLocale::c()),
            QStringLiteral("\"40/1\" is not a date.  Type a date such as 1 Dec 2026, "
                           "1/12/2026 or 2026-12-01."));
    }
};

ZEL_TEST_MAIN(TestTypedInput)
#include "tst_typed_input.moc"
