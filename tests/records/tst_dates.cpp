/*
 * Passes typed dates and a locale to RecordsText::parseShortDate, which returns an empty optional
 * for text that is not a date. Each table row pairs a text with the expected day, and an invalid
 * QDate marks a text that must be refused. Two more tests check that shortDate's output can be
 * read back and that the message for unreadable text shows usable examples.
 */
#include "RecordsText.h"
#include "TestMain.h"

#include <QTest>

// Typed dates are read in the locale's short form, in numbers in the same order, or as ISO.
class TestDates : public QObject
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
        auto row = [](const char* tag, const char* loc, const char* text, QDate d) {
            QTest::newRow(tag) << QString::fromLatin1(loc) << QString::fromLatin1(text) << d;
        };
        row("C short date", "C", "1 Dec 2026", dec1);
        // The C locale puts the day first, so 1/12/2026 is 1 December and 12/1/2026 is 12 January.
        // In en_US the month comes first, and 12/1/2026 is 1 December.
        row("C numbers", "C", "1/12/2026", dec1);
        row("C numbers day first", "C", "12/1/2026", jan12);
        row("C dashes and two-digit year", "C", "1-12-26", dec1);
        row("C dots and spaces", "C", " 01.12.2026 ", dec1);
        row("C ISO", "C", "2026-12-01", dec1);
        row("C ISO with slashes", "C", "2026/12/1", dec1);
        // Two-digit years fall in two centuries: 70 is read as 1970, while 26 above is read as
        // 2026.
        row("C pivot year", "C", "1/12/70", QDate(1970, 12, 1));
        row("US short date", "en_US", "12/1/26", dec1);
        row("US four-digit year", "en_US", "12/1/2026", dec1);
        row("US ISO", "en_US", "2026-12-01", dec1);
        row("German short date", "de_DE", "01.12.26", dec1);
        row("German numbers with slashes", "de_DE", "1/12/2026", dec1);
        // Refused, not carried over into 1 December.
        row("no day 31 in November", "C", "31/11/2026", QDate());
        row("month 13", "C", "1/13/2026", QDate());
        row("three-digit year", "C", "1/12/202", QDate());
        row("words", "C", "tomorrow", QDate());
        row("two parts", "C", "1/12", QDate());
        row("empty", "C", "", QDate());
    }
    void typedDates()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        const auto d = RecordsText::parseShortDate(text, QLocale(locale));
        // A refused text must give an empty optional, not one that holds an invalid date.
        QCOMPARE(d.has_value(), expected.isValid());
        if (d)
            QCOMPARE(d->date(), expected);
    }

    // What the windows write, they read back.
    void shownDatesReadBack()
    {
        // Day and month are both below 13, so a swap would still give a valid date, 3 September,
        // and the comparison would notice it.
        const DateTime d = DateTime::fromDate(2026, 3, 9);
        QCOMPARE(RecordsText::parseShortDate(RecordsText::shortDate(d))->date(), d.date());
    }

    void unreadableDateGivesExamples()
    {
        // The typed text is quoted without its outer spaces, and the given date supplies all three
        // examples.
        QCOMPARE(RecordsText::unreadableDate(QStringLiteral(" 40/1 "),
                                             DateTime::fromDate(2026, 12, 1), QLocale::c()),
                 QStringLiteral("\"40/1\" is not a date.  Type a date such as 1 Dec 2026, "
                                "1/12/2026 or 2026-12-01."));
    }
};

ZEL_TEST_MAIN(TestDates)
#include "tst_dates.moc"
