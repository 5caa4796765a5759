/*
 * Tests the weekly schedule viewer and the bar geometry behind its graphical view. The tests that
 * need data fill a scratch database with fixture() and, except for the one that gives the form a
 * parent window, show it through Viewer. They then press the form's own buttons and read back its
 * lists or its matrix. textWeek repeats its cases for each database engine. The clock is global
 * state: it has to be set before a form is shown and taken back before the clock object dies.
 */
#include "TestMain.h"

#include "Clock.h"
#include "ScheduleView.h"
#include "TestSupport.h"
#include "TimeCalc.h"
#include "frmViewSchedule.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

namespace {

// Gives a time of day in the text form the fixture binds as a query parameter; t(0, 0) is
// midnight, used below as the end of an evening shift.
QString t(int h, int m)
{
    return DateTime::fromTime(h, m).toDbString();
}

// Employee 101 works template 1 (Monday and Tuesday 08:00-16:00) in odd weeks and template 2
// (Monday 16:00-midnight and 06:00-07:00) in even weeks, and has a week of its own from Sunday
// 4 Jan 2026 with only Tuesday 09:30-13:00. Employee 102 has no schedule at all.
void fixture(Database& db)
{
    // QVERIFY returns from the function it stands in, so a helper that uses it must return void.
    QVERIFY(
        db.execute(QStringLiteral("INSERT INTO ScheduleTemplate (SchedTempId, TempName, MonIn1, "
                                  "MonOut1, TueIn1, TueOut1) VALUES (1, 'Days', ?, ?, ?, ?)"),
                   {t(8, 0), t(16, 0), t(8, 0), t(16, 0)}));
    // The first shift is later in the day than the second, so a test can tell whether the columns
    // keep their own shift instead of being sorted by time.
    QVERIFY(
        db.execute(QStringLiteral("INSERT INTO ScheduleTemplate (SchedTempId, TempName, MonIn1, "
                                  "MonOut1, MonIn2, MonOut2) VALUES (2, 'Evenings', ?, ?, ?, ?)"),
                   {t(16, 0), t(0, 0), t(6, 0), t(7, 0)}));
    QVERIFY(db.execute(
        QStringLiteral("INSERT INTO UserInfo (UserId, Name, SchTempIdWeek1, SchTempIdWeek2) VALUES "
                       "('101', 'Ann Smith', 1, 2), ('102', 'Bob Jones', NULL, NULL)")));
    QVERIFY(db.execute(QStringLiteral("INSERT INTO UserSchedule (UserId, StartDate, TueIn1, "
                                      "TueOut1) VALUES ('101', ?, ?, ?)"),
                       {DateTime::fromDate(2026, 1, 4).toDbString(), t(9, 30), t(13, 0)}));
}

QStringList rows(const QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

// The seven rows expected in an hours list, Sunday first: Monday is index 1 and Tuesday index 2.
// Days that are not given stay empty, so week(QString()) is a week with no hours at all.
QStringList week(const QString& mon, const QString& tue = QString())
{
    return {QString(), mon, tue, QString(), QString(), QString(), QString()};
}

// A viewer over the fixture for one employee, shown at the given moment.
struct Viewer
{
    // Declared before the form, so it is built first and destroyed last; the form never outlives
    // the clock it may read.
    SettableClock clock;
    frmViewSchedule form;
    Viewer(Database& db, const QString& id, const DateTime& now) : clock(now)
    {
        // Clock, database and employee id are all in place before show(), because showing the form
        // is what loads the current week. The name label is the same for every id; only the id
        // selects the schedule.
        Clock::setInstance(&clock);
        form.dbMain = &db;
        form.lblViewEmpName->setText(QStringLiteral("Ann Smith"));
        form.lblViewEmpId->setText(id);
        form.show();
    }
    // Runs before the members are destroyed, so the global pointer is reset while the clock still
    // exists.
    ~Viewer() { Clock::setInstance(nullptr); }
};

} // namespace

class TestViewer : public QObject
{
    Q_OBJECT
private slots:
    void textWeek_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("id");
        QTest::addColumn<DateTime>("now");
        QTest::addColumn<int>("weeksOn"); // presses of "Next Week" (negative: "Previous Week")
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        for (const QString& e : ScratchDatabase::engines()) {
            // Starts a data row and returns a pointer to it, so the values can be streamed in
            // after the *. The engine's name leads the tag, which keeps the same case apart for
            // two engines.
            auto row = [&](const char* name) {
                return &QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(name)));
            };
            // The week's own schedule wins over the (even) template, even for its empty Monday.
            *row("own week") << e << "101" << DateTime::fromDate(2026, 1, 7, 10, 0) << 0
                             << week(QString(), "09:30 a - 01:00 p") << week(QString());
            // The week after has no schedule of its own: week 3 is odd, so template 1.
            *row("next week by parity")
                << e << "101" << DateTime::fromDate(2026, 1, 7, 10, 0) << 1
                << week("08:00 a - 04:00 p", "08:00 a - 04:00 p") << week(QString());
            // Two weeks on (week 4, even): template 2, with its shift ending at midnight.
            *row("even week") << e << "101" << DateTime::fromDate(2026, 1, 7, 10, 0) << 2
                              << week("04:00 p - 12:00 a") << week("06:00 a - 07:00 a");
            // Back from the own week: its Sunday, 28 Dec 2025, is in week 53 (odd).
            *row("previous week") << e << "101" << DateTime::fromDate(2026, 1, 7) << -1
                                  << week("08:00 a - 04:00 p", "08:00 a - 04:00 p")
                                  << week(QString());
            // The week of Sunday 31 Dec 2000 is week 54 of 2000 (even) although its Monday is in
            // week 1 of 2001 (odd): the Sunday decides for all seven days.
            *row("parity by the Sunday") << e << "101" << DateTime::fromDate(2001, 1, 3) << 0
                                         << week("04:00 p - 12:00 a") << week("06:00 a - 07:00 a");
            *row("no schedule") << e << "102" << DateTime::fromDate(2026, 1, 7) << 0
                                << week(QString()) << week(QString());
            *row("unknown employee") << e << "999" << DateTime::fromDate(2026, 1, 7) << 0
                                     << week(QString()) << week(QString());
        }
    }
    void textWeek()
    {
        ZEL_SCRATCH(scratch);
        QFETCH(QString, id);
        QFETCH(DateTime, now);
        QFETCH(int, weeksOn);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        auto db = scratch.open();
        fixture(*db);
        Viewer v(*db, id, now);
        QVERIFY(v.form.optText->isChecked());
        // The sign picks the button and the size the number of presses: -1 presses "Previous Week"
        // once, 2 presses "Next Week" twice.
        for (int i = 0; i < qAbs(weeksOn); ++i)
            (weeksOn > 0 ? v.form.cmdNext : v.form.cmdPrevious)->click();

        QCOMPARE(rows(v.form.lstHours1), first);
        QCOMPARE(rows(v.form.lstHours2), second);
        // Works out the expected week independently of the buttons. From Wednesday 7 Jan 2026 with
        // weeksOn 2 this is 21 Jan, whose Sunday is 18 Jan, so row 0 shows 18 Jan and row 6 shows
        // 24 Jan.
        const DateTime sunday = dSundayOfWeek(now.addDays(7 * weeksOn));
        QCOMPARE(v.form.lstDate1->item(0)->text(), DateFormat::shortDate(sunday));
        QCOMPARE(v.form.lstDate1->item(6)->text(), DateFormat::shortDate(sunday.addDays(6)));
        QCOMPARE(rows(v.form.lstDays), ScheduleView::SetDays());
    }

    void twentyFourHourFormat()
    {
        ScratchDatabase scratch;
        auto db = scratch.open();
        fixture(*db);
        // A Monday in the week of Sunday 18 Jan, week 4, so the even template applies and row 1
        // holds both of its shifts.
        Viewer v(*db, QStringLiteral("101"), DateTime::fromDate(2026, 1, 19));
        v.form.chkHour->setChecked(true);
        // The format itself begins with two spaces, which is why three spaces follow the dash in
        // the texts below.
        QCOMPARE(v.form.sTimeFormat, QStringLiteral("  hh:mm"));
        QCOMPARE(v.form.lstHours1->item(1)->text(), QStringLiteral("  16:00 -   00:00"));
        QCOMPARE(v.form.lstHours2->item(1)->text(), QStringLiteral("  06:00 -   07:00"));
        // Clearing the box must rewrite the lists at once, without a change of week.
        v.form.chkHour->setChecked(false);
        QCOMPARE(v.form.lstHours1->item(1)->text(), QStringLiteral("04:00 p - 12:00 a"));
    }

    // Checks the geometry alone, without a form or database. A bar's x runs in hours from 0 to 24
    // and its y in day rows, so day 1 lies between y 1 and 2. Minutes become fractions of an hour:
    // 07:30 is 7.5, 08:15 is 8.25 and 12:45 is 12.75.
    void barsOfAWeek()
    {
        WeekSchedule w;
        w.in1[1] = DateTime::fromTime(16, 0);
        // As an end time, 00:00 has to count as hour 24; taken as 0 the bar would run backwards
        // from 16.
        w.out1[1] = DateTime::fromTime(0, 0); // midnight
        w.in2[1] = DateTime::fromTime(6, 0);
        w.out2[1] = DateTime::fromTime(7, 30);
        w.in1[3] = DateTime::fromTime(8, 15);
        w.out1[3] = DateTime::fromTime(12, 45);
        const ScheduleView::ScheduleMatrix m = ScheduleView::matrixOf(w);
        // The arguments after the matrix are the day, 0 for Sunday, and the shift, 1 or 2.
        QCOMPARE(ScheduleView::barRect(m, 1, 1), QRectF(QPointF(16, 1), QPointF(24, 2)));
        QCOMPARE(ScheduleView::barRect(m, 1, 2), QRectF(QPointF(6, 1), QPointF(7.5, 2)));
        QCOMPARE(ScheduleView::barRect(m, 3, 1), QRectF(QPointF(8.25, 3), QPointF(12.75, 4)));
        // A day without the shift: a box of no width at the left edge.
        QCOMPARE(ScheduleView::barRect(m, 0, 1), QRectF(QPointF(0, 0), QPointF(0, 1)));
        // Day 3 has a first shift only, so its second must have no width even though the day is
        // not empty.
        QCOMPARE(ScheduleView::barRect(m, 3, 2).width(), 0.0);
    }

    void graphicalView()
    {
        ScratchDatabase scratch;
        auto db = scratch.open();
        fixture(*db);
        Viewer v(*db, QStringLiteral("101"), DateTime::fromDate(2026, 1, 7));
        v.form.cmdNext->click();
        v.form.cmdNext->click(); // week 4, template 2
        v.form.optGraphical->setChecked(true);

        QVERIFY(v.form.picBack->isVisible());
        QVERIFY(!v.form.lstHours1->isVisible());
        QVERIFY(!v.form.chkHour->isVisible());
        QVERIFY(v.form.lblHour[0]->isVisible());
        QVERIFY(v.form.picSchedule->isDrawn());
        // Still the week the text view showed.
        QCOMPARE(v.form.lstDate1->item(0)->text(),
                 DateFormat::shortDate(DateTime::fromDate(2026, 1, 18)));
        const auto& m = v.form.picSchedule->matrix();
        QCOMPARE(ScheduleView::barRect(m, 1, 1), QRectF(QPointF(16, 1), QPointF(24, 2)));
        // The bar to midnight reaches the grid's right edge.
        const QRectF px = v.form.picSchedule->toPixels(ScheduleView::barRect(m, 1, 1));
        // Hour 24 maps to the last pixel column, width() - 1; a bar ending at width() would lose
        // its right border.
        QCOMPARE(px.right(), double(v.form.picSchedule->width() - 1));
        // Earlier, the week of its own: only Tuesday.
        v.form.cmdPrevious->click();
        // The second press goes from the week of 11 Jan to that of 4 Jan. The matrix is fetched
        // again for each check, since the drawn week has changed.
        v.form.cmdPrevious->click();
        QCOMPARE(ScheduleView::barRect(v.form.picSchedule->matrix(), 2, 1),
                 QRectF(QPointF(9.5, 2), QPointF(13, 3)));
        // That week is even, so template 2 would put a bar from 16 to 24 on Monday; no width here
        // shows that the week's own schedule replaced the template.
        QCOMPARE(ScheduleView::barRect(v.form.picSchedule->matrix(), 1, 1).width(), 0.0);

        // Back to text: same week.
        v.form.optText->setChecked(true);
        QVERIFY(v.form.lstHours1->isVisible());
        QVERIFY(!v.form.picBack->isVisible());
        QCOMPARE(v.form.lstHours1->item(2)->text(), QStringLiteral("09:30 a - 01:00 p"));

        // Closed and shown again: the current week, in the text view.
        v.form.optGraphical->setChecked(true);
        // Leaves the form in the graphical view and on the week of 11 Jan, so that both the view
        // and the week differ from what the next show() has to restore.
        v.form.cmdNext->click();
        // The form is only hidden by this button; the same object is shown again below.
        v.form.cmdExit->click();
        QVERIFY(!v.form.isVisible());
        v.form.show();
        QVERIFY(v.form.optText->isChecked());
        QCOMPARE(v.form.lstDate1->item(0)->text(),
                 DateFormat::shortDate(DateTime::fromDate(2026, 1, 4)));
        QCOMPARE(v.form.lstHours1->item(2)->text(), QStringLiteral("09:30 a - 01:00 p"));
    }

    // Employee 102 has no templates and no week of its own: the matrix equals a default one, yet
    // the seven dates are still listed.
    void emptyGridWithoutSchedule()
    {
        ScratchDatabase scratch;
        auto db = scratch.open();
        fixture(*db);
        Viewer v(*db, QStringLiteral("102"), DateTime::fromDate(2026, 1, 7));
        v.form.optGraphical->setChecked(true);
        QCOMPARE(v.form.picSchedule->matrix(), ScheduleView::ScheduleMatrix{});
        QCOMPARE(v.form.lstDate1->count(), 7);
    }

    // There are 25 labels because both ends of the day are marked: midnight, 1 to 11, noon, 1 to
    // 11 and midnight again. They are set by the constructor, as the form here is never shown.
    void hourLabels()
    {
        frmViewSchedule form;
        QStringList captions;
        for (QLabel* l : form.lblHour)
            captions << l->text();
        QCOMPARE(captions,
                 (QStringList{"12", "1", "2", "3", "4", "5", "6", "7", "8", "9",  "10", "11", "12",
                              "1",  "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
        QCOMPARE(form.windowTitle(), QStringLiteral("View Schedule"));
    }

    void listsMoveAsOneTable()
    {
        ScratchDatabase scratch;
        auto db = scratch.open();
        fixture(*db);
        Viewer v(*db, QStringLiteral("101"), DateTime::fromDate(2026, 1, 14));
        // Mouse positions are taken from the items' rectangles, so the window must be on screen
        // and laid out first.
        QVERIFY(QTest::qWaitForWindowExposed(&v.form));
        QListWidget* lists[] = {v.form.lstDays, v.form.lstDate1, v.form.lstHours1,
                                v.form.lstHours2};
        auto selectedRows = [&] {
            QList<int> r;
            for (QListWidget* l : lists)
                r << l->currentRow();
            return r;
        };
        // Item views take mouse events on their viewport, and visualItemRect() is in the
        // viewport's coordinates too.
        QTest::mouseClick(v.form.lstHours2->viewport(), Qt::LeftButton, {},
                          v.form.lstHours2->visualItemRect(v.form.lstHours2->item(3)).center());
        QCOMPARE(selectedRows(), (QList<int>{3, 3, 3, 3}));
        // No button is held: hovering over a row is enough to select it in all four lists.
        QTest::mouseMove(v.form.lstDays->viewport(),
                         v.form.lstDays->visualItemRect(v.form.lstDays->item(5)).center());
        QCOMPARE(selectedRows(), (QList<int>{5, 5, 5, 5}));
        v.form.lstDate1->setCurrentRow(1); // by keyboard
        QCOMPARE(selectedRows(), (QList<int>{1, 1, 1, 1}));
        // A new week starts without a selected day.
        v.form.cmdNext->click();
        QCOMPARE(v.form.lstDays->selectedItems().size(), 0);
    }

    // Over a station filling the screen the viewer opens centred, and the wider graphical view
    // grows on both sides: "Graphical", the last hours and "Next Week >>" stay on the screen.
    void graphicalViewStaysOnScreen()
    {
        ScratchDatabase scratch;
        auto db = scratch.open();
        fixture(*db);
        QWidget station;
        const QRect area = station.screen()->availableGeometry();
        station.setGeometry(area);
        station.show();
        QVERIFY(QTest::qWaitForWindowExposed(&station));
        SettableClock clock(DateTime::fromDate(2026, 1, 5, 9, 0, 0));
        Clock::setInstance(&clock);
        // Declared after its parent station, so it is destroyed first and leaves the parent's
        // child list; a parent going first would delete this stack object.
        frmViewSchedule form(&station);
        form.dbMain = db.get();
        form.lblViewEmpId->setText(QStringLiteral("101"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const int textCentre = form.frameGeometry().center().x();
        // One pixel of tolerance covers rounding when the two widths are not both odd or both
        // even.
        QVERIFY(qAbs(textCentre - station.frameGeometry().center().x()) <= 1);
        form.optGraphical->setChecked(true);
        const QRect g = form.frameGeometry();
        QVERIFY(g.width() > 0);
        // The outcome depends on the screen. A window that fits must lie wholly inside the area
        // and keep its centre; a wider one cannot, so its left edge must meet the area's left
        // edge.
        if (g.width() <= area.width()) {
            QVERIFY(area.contains(g));
            QVERIFY(qAbs(g.center().x() - textCentre) <= 1);
        } else {
            QCOMPARE(g.left(), area.left());
        }
        Clock::setInstance(nullptr);
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in this source file, not
// in a header.
ZEL_TEST_MAIN(TestViewer)
#include "tst_viewer.moc"
