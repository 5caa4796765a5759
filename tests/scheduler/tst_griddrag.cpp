// Painting and erasing a grid row by dragging: in model units, and through the grid widget at
// each zoom, checked against the row's shifts and the pixels painted.
#include "GridDrag.h"
#include "ScheduleGrid.h"
#include "TestMain.h"

#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

namespace {

// Turns a quarter-hour index counted from midnight into zero-padded hours and minutes: 39 gives
// 09:45. An exclusive end of 96 gives 24:00, not 00:00, which is how a shift running to midnight
// reads in the expected texts.
QString hm(int quarter)
{
    return QStringLiteral("%1:%2")
        .arg(quarter / 4, 2, 10, QLatin1Char('0'))
        .arg(quarter % 4 * 15, 2, 10, QLatin1Char('0'));
}

// "08:00-09:30 12:00-13:00"
QString shiftsText(const QuarterMatrix& m, int row)
{
    // An empty row gives an empty string, so the tests compare with QString() to say that nothing
    // is painted.
    QStringList out;
    for (const Shift& s : shiftsInRow(m, row))
        out << hm(s.start) + QLatin1Char('-') + hm(s.end);
    return out.join(QLatin1Char(' '));
}

// Replaces the row's content with the shifts in the text, the reverse of shiftsText. The fields
// are cut at fixed positions, so hours need two digits: "08:00-09:30" is read at offsets 0, 3, 6
// and 9.
void setShifts(QuarterMatrix& m, int row, const QString& text)
{
    m.clearRow(row);
    // Skipping empty parts lets an empty text leave the row cleared instead of parsing a blank
    // shift.
    for (const QString& s : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        HourToMatrix(m, row, s.mid(0, 2).toInt(), s.mid(3, 2).toInt(), s.mid(6, 2).toInt(),
                     s.mid(9, 2).toInt());
}

} // namespace

// Qt Test runs the private slots and feeds a test function from the slot of the same name ending
// in _data, once per row. The first tests drive GridDrag directly on a matrix; the later ones send
// mouse events to a ScheduleGrid or read its pixels, and the last checks the hour captions.
class TestGridDrag : public QObject
{
    Q_OBJECT
private slots:
    // A drag: "p<slot>" presses, "m<slot>" moves, in slots of the given size; the release
    // follows. The expected row is read back as shifts.
    void dragSequences_data()
    {
        QTest::addColumn<int>("slotsPerHour");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("shifts");
        // Quarter slots: slot 32 is 08:00.
        QTest::newRow("paint a run") << 4 << ""
                                     << "p32 m35 m39"
                                     << "08:00-10:00" << 1;
        // The pressed slot stays painted when the drag reverses: slots 28 to 32 remain, ending at
        // 08:15, and 33 to 39 are cleared again.
        QTest::newRow("back past the anchor") << 4 << ""
                                              << "p32 m39 m28"
                                              << "07:00-08:15" << 1;
        // Slot 36 is already painted when pressed, and that makes the whole drag erase instead of
        // paint.
        QTest::newRow("erase a run") << 4 << "08:00-12:00"
                                     << "p36 m39"
                                     << "08:00-09:00 10:00-12:00" << 2;
        QTest::newRow("erasing back does not restore what it erased")
            << 4 << "08:00-12:00"
            << "p40 m43 m40"
            << "08:00-10:00 11:00-12:00" << 2;
        // The drag first covers slots 32 to 47, swallowing the old shift at 40 to 43. Moving back
        // to 35 clears 36 to 47, old shift included.
        QTest::newRow("painting over a shift and back erases the part left") << 4 << "10:00-11:00"
                                                                             << "p32 m47 m35"
                                                                             << "08:00-09:00" << 1;
        // Slot 30 is empty, so this paints 30 to 34. Moving to 28 paints 28 to 30 and clears 31 to
        // 34, which cuts the old shift's start from 08:00 to 08:45.
        QTest::newRow("painting back past the anchor clears the slots left")
            << 4 << "08:00-12:00"
            << "p30 m34 m28"
            << "07:00-07:45 08:45-12:00" << 2;
        QTest::newRow("erasing over a gap and back leaves both shifts erased")
            << 4 << "08:00-09:00 10:00-11:00"
            << "p32 m43 m33"
            << "" << 0;
        // The drag itself doesn't refuse a third shift; release simply reports 3.
        QTest::newRow("third shift") << 4 << "06:00-07:00 12:00-13:00"
                                     << "p36 m39"
                                     << "06:00-07:00 09:00-10:00 12:00-13:00" << 3;
        // Slot 200 is held to the last slot of the day, 95, whose end is 24:00.
        QTest::newRow("past the end of the day") << 4 << ""
                                                 << "p92 m200"
                                                 << "23:00-24:00" << 1;
        QTest::newRow("before the start of the day") << 4 << ""
                                                     << "p2 m-9"
                                                     << "00:00-00:45" << 1;
        // Half-hour slots: slot 16 is 08:00; one click paints two quarters.
        QTest::newRow("half hour click") << 2 << ""
                                         << "p17"
                                         << "08:30-09:00" << 1;
        QTest::newRow("half hour run") << 2 << ""
                                       << "p16 m19"
                                       << "08:00-10:00" << 1;
        // Slot 16 covers quarters 32 and 33, and only 33 is painted. That is enough for the press
        // to erase, leaving quarter 34 as 08:30-08:45.
        QTest::newRow("half hour erase of a quarter-hour shift") << 2 << "08:15-08:45"
                                                                 << "p16"
                                                                 << "08:30-08:45" << 1;
    }
    void dragSequences()
    {
        QFETCH(int, slotsPerHour);
        QFETCH(QString, before);
        QFETCH(QString, steps);
        QFETCH(QString, after);
        QFETCH(int, shifts);
        // The dragged row sits between two filled neighbours, so a write to the wrong row would
        // show.
        QuarterMatrix m(3);
        setShifts(m, 0, QStringLiteral("01:00-02:00"));
        setShifts(m, 1, before);
        setShifts(m, 2, QStringLiteral("20:00-21:00"));
        GridDrag drag;
        for (const QString& step : steps.split(QLatin1Char(' '))) {
            // Everything after the letter is the number, sign included, so "m-9" gives -9.
            const int slot = step.mid(1).toInt();
            if (step.startsWith(QLatin1Char('p')))
                drag.NewMouseDown(m, slot, 1, slotsPerHour);
            else
                drag.NewMouseMove(m, slot);
        }
        // Release ends the drag and returns how many shifts the dragged row now holds.
        QCOMPARE(drag.release(m), shifts);
        QCOMPARE(shiftsText(m, 1), after);
        // The rows above and below are never touched.
        QCOMPARE(shiftsText(m, 0), QStringLiteral("01:00-02:00"));
        QCOMPARE(shiftsText(m, 2), QStringLiteral("20:00-21:00"));
    }

    void pressOutsideTheMatrixDoesNothing()
    {
        QuarterMatrix m(2);
        GridDrag drag;
        // Row 2 is the first index past a two-row matrix. The refused press leaves no drag active,
        // so the move after it must paint nothing.
        drag.NewMouseDown(m, 10, 2, 4);
        QVERIFY(!drag.active());
        drag.NewMouseMove(m, 20);
        QCOMPARE(shiftsText(m, 0), QString());
        QCOMPARE(shiftsText(m, 1), QString());
    }

    // Through the widget: the pointer's pixels map to the slot and row, at each zoom and
    // scrolled, and what was painted shows at once.
    void widgetDrag_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("firstHour");
        // Slots count from midnight even when the grid is scrolled, and the .5 aims at the middle
        // of a slot. Zoom 0 has quarter-hour slots, so 32.5 lies in 08:00; zooms 1 and 2 have
        // half-hour slots, so 16.5 does.
        QTest::addColumn<double>("fromSlot");
        QTest::addColumn<double>("toSlot");
        QTest::addColumn<QString>("after");
        QTest::newRow("8 hours") << 0 << 0 << 4.5 << 11.5 << "01:00-03:00";
        QTest::newRow("8 hours scrolled") << 0 << 6 << 32.5 << 35.5 << "08:00-09:00";
        QTest::newRow("16 hours") << 1 << 0 << 16.5 << 17.5 << "08:00-09:00";
        QTest::newRow("24 hours scrolled") << 2 << 0 << 40.5 << 47.5 << "20:00-24:00";
    }
    void widgetDrag()
    {
        QFETCH(int, zoom);
        QFETCH(int, firstHour);
        QFETCH(double, fromSlot);
        QFETCH(double, toSlot);
        QFETCH(QString, after);
        // The grid is given a pointer to this matrix, so the matrix is declared first and outlives
        // it.
        QuarterMatrix m(7);
        ScheduleGrid grid;
        grid.setRowHeight(20);
        grid.setVisibleRows(7);
        grid.resize(385, grid.height());
        grid.setMatrix(&m);
        grid.setZoom(zoom);
        grid.setFirstHour(firstHour);
        grid.setAcceptInput(true);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QTest::mousePress(&grid, Qt::LeftButton, {}, grid.pointAt(fromSlot, 3.5));
        // The move is built by hand because QTest::mouseMove has no argument for held buttons. A
        // move has no changed button, hence NoButton, while the left button is listed as held.
        QMouseEvent move(QEvent::MouseMove, grid.pointAt(toSlot, 3.5), grid.mapToGlobal(QPoint()),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&grid, &move);
        // Grabbed before the release, so the pixels show the drag still in progress: the dragged
        // row painted, the row above still white.
        const QImage during = grid.grab().toImage();
        QCOMPARE(during.pixelColor(grid.pointAt(toSlot, 3.5)), QColor(0, 0, 127));
        QCOMPARE(during.pixelColor(grid.pointAt(toSlot, 2.5)), QColor(Qt::white));
        QTest::mouseRelease(&grid, Qt::LeftButton, {}, grid.pointAt(toSlot, 3.5));
        for (int r = 0; r < 7; ++r)
            QCOMPARE(shiftsText(m, r), r == 3 ? after : QString());
    }

    void dragScrollsOneHourPerMove()
    {
        QuarterMatrix m(7);
        ScheduleGrid grid;
        QScrollBar bar(Qt::Horizontal);
        // With 8 of 24 hours visible, 16 is the last possible first hour.
        bar.setRange(0, 16);
        QObject::connect(&bar, &QScrollBar::valueChanged, &grid, &ScheduleGrid::setFirstHour);
        grid.setHourBar(&bar);
        grid.setVisibleRows(7);
        grid.resize(385, grid.height());
        grid.setMatrix(&m);
        grid.setAcceptInput(true);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const QPoint start = grid.pointAt(28.5, 0.5);
        QTest::mousePress(&grid, Qt::LeftButton, {}, start);
        const QPoint beyond(grid.width() + 30, start.y());
        // The pointer stays at one place beyond the right edge, so the scrolling comes from
        // repeated move events. At an hour per move, 16 of them reach the end of the bar and the
        // other four must leave it there.
        for (int i = 0; i < 20; ++i) {
            QMouseEvent move(QEvent::MouseMove, beyond, grid.mapToGlobal(beyond), Qt::NoButton,
                             Qt::LeftButton, {});
            QApplication::sendEvent(&grid, &move);
        }
        QCOMPARE(bar.value(), 16);
        QTest::mouseRelease(&grid, Qt::LeftButton, {}, beyond);
        // The press was in slot 28, 07:00, and the anchor holds its time while the grid scrolls
        // under it.
        QCOMPARE(shiftsText(m, 0), QStringLiteral("07:00-24:00"));
    }

    void errorRowStaysRedAcrossZoom()
    {
        QuarterMatrix m(7);
        // Row 2 is the one marked as the error; row 4 has a shift at the same hour to show that
        // the normal colour remains elsewhere.
        setShifts(m, 2, QStringLiteral("01:00-02:00 03:00-04:00 05:00-06:00"));
        setShifts(m, 4, QStringLiteral("01:00-02:00"));
        ScheduleGrid grid;
        grid.setVisibleRows(7);
        grid.resize(385, grid.height());
        grid.setMatrix(&m);
        grid.setErrorRow(2);
        for (int zoom : {0, 1, 2}) {
            grid.setZoom(zoom);
            const QImage img = grid.grab().toImage();
            const int s = grid.slotsPerHour();
            // 1.25 hours is 01:15, inside the first shift at any zoom: slot 5 with four slots an
            // hour, slot 2.5 with two.
            QCOMPARE(img.pixelColor(grid.pointAt(1.25 * s, 2.5)), QColor(255, 0, 0));
            QCOMPARE(img.pixelColor(grid.pointAt(1.25 * s, 4.5)), QColor(0, 0, 127));
            QCOMPARE(grid.errorRow(), 2);
        }
    }

    void hourCaptions_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("visible");
        QTest::addColumn<bool>("twentyFour");
        QTest::addColumn<QString>("texts");
        QTest::newRow("8, 24-hour") << 0 << 8 << true << "0:00 1:00 2:00 3:00 4:00 5:00 6:00 7:00";
        QTest::newRow("8, 12-hour from 11")
            << 11 << 8 << false << "11:00 12:00 1:00 2:00 3:00 4:00 5:00 6:00";
        QTest::newRow("8 at the last hours")
            << 16 << 8 << true << "16:00 17:00 18:00 19:00 20:00 21:00 22:00 23:00";
        // With 16 hours visible the captions drop the ":00"; the 12-hour clock goes from 12 back
        // to 1.
        QTest::newRow("16, 12-hour") << 8 << 16 << false << "8 9 10 11 12 1 2 3 4 5 6 7 8 9 10 11";
    }
    void hourCaptions()
    {
        QFETCH(int, first);
        QFETCH(int, visible);
        QFETCH(bool, twentyFour);
        QFETCH(QString, texts);
        HourCaptions captions(QStringLiteral("lblCol"));
        captions.resize(400, 20);
        // Showing all 24 captions first means the next call has to hide the surplus ones;
        // otherwise the hidden check below could pass without any hiding.
        captions.setHeaders(0, 24, true);
        captions.setHeaders(first, visible, twentyFour);
        QCOMPARE(captions.shownTexts().join(QLatin1Char(' ')), texts);
        // The captions widget is never shown, so isVisible would be false throughout; isVisibleTo
        // tells whether the label would appear along with its parent.
        QVERIFY(captions.label(visible - 1)->isVisibleTo(&captions));
        if (visible < 24)
            QVERIFY(!captions.label(visible)->isVisibleTo(&captions));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
ZEL_TEST_MAIN(TestGridDrag)
#include "tst_griddrag.moc"
