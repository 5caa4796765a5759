/*
 * Tests the calendar window in two ways: by building frmCalendar and reading its buttons and
 * labels, and through sPickDate, which shows it modally and returns the picked day as text. In the
 * modal tests whenShown comes first, because sPickDate does not return until the window has
 * closed. The day buttons are used from index 1 to 42, six weeks of seven days beginning on
 * Sunday.
 */
#include "RecordsText.h"
#include "TestMain.h"
#include "frmCalendar.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace {
// Acts on the calendar once sPickDate has shown it.
void whenShown(std::function<void(frmCalendar*)> act)
{
    // The zero timer fires once an event loop runs, here that of the modal window. It holds its
    // own copy of act because whenShown has returned by then.
    QTimer::singleShot(0, [act] {
        frmCalendar* c = nullptr;
        QTRY_VERIFY((c = qobject_cast<frmCalendar*>(QApplication::activeModalWidget())));
        act(c);
    });
}
} // namespace

class TestCalendar : public QObject
{
    Q_OBJECT
private slots:
    void grid_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("firstButton");
        QTest::addColumn<int>("days");
        QTest::newRow("March 1997 begins on Saturday") << 1997 << 3 << 7 << 31;
        QTest::newRow("February 1996 leap") << 1996 << 2 << 5 << 29;
        QTest::newRow("February 1997") << 1997 << 2 << 7 << 28;
        // A century year is a leap year only when 400 divides it, so February has 28 days in 1900
        // and 29 in 2000.
        QTest::newRow("February 1900 no leap") << 1900 << 2 << 5 << 28;
        QTest::newRow("February 2000 leap") << 2000 << 2 << 3 << 29;
        QTest::newRow("September 1996 begins on Sunday") << 1996 << 9 << 1 << 30;
    }
    void grid()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, firstButton);
        QFETCH(int, days);
        QCOMPARE(CalendarMonth::daysInMonth(year, month), days);
        frmCalendar c;
        c.showMonthOf(DateTime::fromDate(year, month, 10));
        QCOMPARE(c.lblYear->text(), QString::number(year));
        QCOMPARE(c.lblMonth->text(), DateFormat::monthName(month));
        for (int k = 1; k <= 42; ++k) {
            // For March 1997 firstButton is 7: button 7 gives day 1, button 37 gives day 31, and
            // buttons 1 to 6 and 38 to 42 must be blank.
            const int d = k - firstButton + 1;
            const QString want = d >= 1 && d <= days ? QString::number(d) : QString();
            QCOMPARE(c.Command1[k]->text(), want);
        }
        if (firstButton == 7 && days == 31) {
            // 30 and 31 need the sixth row.
            QCOMPARE(c.Command1[36]->text(), QStringLiteral("30"));
            QCOMPARE(c.Command1[37]->text(), QStringLiteral("31"));
        }
    }

    void spinButtons()
    {
        frmCalendar c;
        c.showMonthOf(DateTime::fromDate(1996, 12, 1));
        // The month wraps without carrying into the year: up from December 1996 shows January
        // 1996, and down again shows December 1996. SpinButton1 changes the year.
        c.SpinButton2->upButton->click();
        QCOMPARE(c.lblMonth->text(), QStringLiteral("January"));
        QCOMPARE(c.lblYear->text(), QStringLiteral("1996"));
        c.SpinButton2->downButton->click();
        QCOMPARE(c.lblMonth->text(), QStringLiteral("December"));
        QCOMPARE(c.lblYear->text(), QStringLiteral("1996"));
        c.SpinButton1->upButton->click();
        QCOMPARE(c.lblYear->text(), QStringLiteral("1997"));
        c.SpinButton2->upButton->click(); // January 1997 begins on Wednesday
        QCOMPARE(c.Command1[4]->text(), QStringLiteral("1"));
        QCOMPARE(c.lblDateSelected->text(), QString());
    }

    void okWithoutADayIsEmpty()
    {
        whenShown([](frmCalendar* c) {
            QCOMPARE(c->lblMonth->text(), QStringLiteral("March"));
            QCOMPARE(c->lblDateSelected->text(), QString());
            c->cmdOK->click();
        });
        // The starting date only chooses the month shown; it does not count as a pick.
        QCOMPARE(sPickDate(DateTime::fromDate(1996, 3, 15), nullptr), QString());
    }

    void pickedDaySurvivesMonthChange()
    {
        whenShown([](frmCalendar* c) {
            // March 1996 begins on Friday: the 5th is button 10.
            QCOMPARE(c->Command1[10]->text(), QStringLiteral("5"));
            c->Command1[10]->click();
            c->SpinButton2->upButton->click();
            QCOMPARE(c->lblMonth->text(), QStringLiteral("April"));
            c->cmdOK->click();
        });
        // The result is the day picked in March, although April was on show when OK was clicked.
        QCOMPARE(sPickDate(DateTime::fromDate(1996, 3, 15), nullptr),
                 RecordsText::shortDate(DateTime::fromDate(1996, 3, 5)));
    }

    void emptyButtonAndCancel()
    {
        whenShown([](frmCalendar* c) {
            c->Command1[10]->click();
            QVERIFY(!c->lblDateSelected->text().isEmpty());
            c->Command1[1]->click(); // before the 1st: empties the pick
            QCOMPARE(c->lblDateSelected->text(), QString());
            // A day is picked again so that the empty result must come from Cancel and not from an
            // empty pick.
            c->Command1[11]->click();
            c->cmdCancel->click();
        });
        QCOMPARE(sPickDate(DateTime::fromDate(1996, 3, 15), nullptr), QString());
    }
};

ZEL_TEST_MAIN_UI(TestCalendar)
#include "tst_calendar.moc"
