/*
 * Drives the manual-entry window against scratch databases and checks what it lists, totals,
 * filters, edits and deletes. A window test pins the clock, stores employees and records, and only
 * then builds frmManual, because the window loads its list while it is being constructed. The test
 * then works the real widgets and compares the visible rows, the total label and the stored rows.
 * Message boxes and calendar picks are answered from scripts prepared before the click that needs
 * them. Two further tests skip the window and check the hour formatting and the query plan.
 */
#include "Doubles.h"
#include "RecordsText.h"
#include "TestMain.h"
#include "TimeCalc.h"
#include "VMessage.h"
#include "Workplace.h"
#include "frmCalendar.h"
#include "frmDateTime.h"
#include "frmManual.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>

using namespace workplace;

namespace {
// Fixtures live in March 1996, so a test names only day and time. The window's default date range
// follows the pinned clock, which is why the clock has to be pinned before frmManual is built.
DateTime at(int day, int h, int m, int s = 0)
{
    return DateTime::fromDate(1996, 3, day, h, m, s);
}
// Reads a cell by its position in the visible list, not in the full result. Columns run name,
// type, in, out, hours, paid. The "<no row>" text keeps a missing row from passing as an empty
// cell, which several tests expect as QString().
QString cell(frmManual& w, int row, int col)
{
    QTreeWidgetItem* item = w.lstHoursWorked->topLevelItem(row);
    return item ? item->text(col) : QStringLiteral("<no row>");
}
} // namespace

class TestManual : public QObject
{
    Q_OBJECT
private slots:
    // Input is minutes, output is hours with two decimals, cut rather than rounded: 59 / 60 =
    // 0.9833 gives "0.98".
    void sFormatHoursTruncates_data()
    {
        QTest::addColumn<double>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("90") << 90.0 << "1.50";
        QTest::newRow("20 truncates, no rounding up") << 20.0 << "0.33";
        QTest::newRow("0") << 0.0 << "0.00";
        QTest::newRow("63 keeps the leading zero") << 63.0 << "1.05";
        QTest::newRow("450") << 450.0 << "7.50";
        QTest::newRow("59 stays below one hour") << 59.0 << "0.98";
        QTest::newRow("a year of minutes") << 525600.0 << "8760.00";
        QTest::newRow("0.33 h entered") << 19.8 << "0.33";
        // Adding 19.8 fifty times in binary floating point lands just under 990. Cutting the plain
        // quotient 16.4999... would give "16.49", so the formatter has to absorb that tiny error
        // before it truncates.
        QTest::newRow("fifty of them, summed") << 989.9999999999991 << "16.50";
    }
    void sFormatHoursTruncates()
    {
        QFETCH(double, minutes);
        QFETCH(QString, text);
        QCOMPARE(sFormatHours(minutes), text);
    }

    // The scroll maximum is the number of rows that do not fit on a page of 13: 12 and 13 rows
    // give 0, 14 rows give 1.
    void scrollPagesOf13_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("maximum");
        for (const QString& e : ScratchDatabase::engines()) {
            QTest::newRow(qPrintable(e + "/12")) << e << 12 << 0;
            QTest::newRow(qPrintable(e + "/13")) << e << 13 << 0;
            QTest::newRow(qPrintable(e + "/14")) << e << 14 << 1;
        }
    }
    void scrollPagesOf13()
    {
        ZEL_SCRATCH(s);
        QFETCH(int, rows);
        QFETCH(int, maximum);
        ClockScope clock(today());
        auto db = s.open();
        QVERIFY(addClockEmployee(*db, "00101", "Ann"));
        // Clock-ins are one minute apart, so every row has its own time text and a shifted page
        // can be recognised by its cells.
        for (int i = 0; i < rows; ++i)
            QVERIFY(addRecord(*db, "00101", 0, at(15, 8, i), at(15, 16, 0), 480 - i, true));
        frmManual w(*db, nullptr);
        QCOMPARE(w.resultCount(), rows);
        QCOMPARE(w.vsbHoursWorked->maximum(), maximum);
        // The list widget holds only the visible page, so its item count stops at 13 while
        // resultCount() goes on counting the whole result.
        QCOMPARE(w.lstHoursWorked->topLevelItemCount(), qMin(rows, 13));
        // Newest first: the last clock-in heads the list.
        QVERIFY(cell(w, 0, 2).endsWith(w.sFormatTime(at(15, 8, rows - 1))));
        if (maximum == 1) {
            // Read before scrolling, because the list is refilled in place: after one step the
            // former second row must be on top and the oldest entry, 08:00, at the bottom.
            const QString second = cell(w, 1, 2);
            w.vsbHoursWorked->setValue(1);
            QCOMPARE(w.lstHoursWorked->topLevelItemCount(), 13);
            QCOMPARE(cell(w, 0, 2), second);
            QVERIFY(cell(w, 12, 2).endsWith(w.sFormatTime(at(15, 8, 0))));
            // A click picks the result row under it, not the list index.
            w.lstHoursWorked->setCurrentItem(w.lstHoursWorked->topLevelItem(12));
            // List index 12 plus scroll position 1 gives result row 13. Without the offset, Edit
            // and Delete would act on the neighbouring entry.
            QCOMPARE(w.currentRow(), 13);
            QVERIFY(w.cmdEditEntry->isEnabled() && w.cmdDeleteEntry->isEnabled());
        }
    }

    void filtersAndDateRange_data() { addEngineRows(); }
    void filtersAndDateRange()
    {
        ZEL_SCRATCH(s);
        ClockScope clock(today());
        auto db = s.open();
        // Bob is stored before Ann, so finding Ann at index 1 below shows that the box does not
        // follow insertion order.
        QVERIFY(addClockEmployee(*db, "00102", "Bob"));
        QVERIFY(addClockEmployee(*db, "00101", "Ann"));
        // The range is 13 to 15 March, both days whole.
        QVERIFY(addRecord(*db, "00101", 0, at(13, 0, 0), at(13, 8, 0), 480, true));
        // The last second of the last day still belongs to the range, and a missing clock-out does
        // not keep the entry out.
        QVERIFY(addRecord(*db, "00101", 0, at(15, 23, 59, 59), std::nullopt, QVariant(), true));
        // One second before the range starts. Its clock-out falls on 13 March, yet it must stay
        // out, since the clock-in alone decides.
        QVERIFY(addRecord(*db, "00102", 0, at(12, 23, 59, 59), at(13, 6, 0), 361, true));
        // Midnight of 16 March is the first moment past the range. This record comes in later,
        // when the To date is moved.
        QVERIFY(addRecord(*db, "00102", 1, at(16, 0, 0), std::nullopt, 480, true));
        QVERIFY(addRecord(*db, "00102", 3, at(14, 0, 0), std::nullopt, 240, false));
        frmManual w(*db, nullptr);
        // Two employees plus the entry at index 0, which stands for everyone.
        QCOMPARE(w.cboEmployees->count(), 3);
        QCOMPARE(w.cboEmployees->itemText(1), QStringLiteral("Ann"));
        QCOMPARE(w.resultCount(), 3);
        // Rows are grouped by employee, newest first within a group: Ann's 15 March entry, her 13
        // March entry, then Bob's.
        QCOMPARE(cell(w, 0, 0), QStringLiteral("Ann"));
        QVERIFY(cell(w, 0, 2).startsWith(RecordsText::shortDate(at(15, 0, 0))));
        QCOMPARE(cell(w, 2, 0), QStringLiteral("Bob"));

        w.cboEmployees->setCurrentIndex(2); // Bob
        QCOMPARE(w.resultCount(), 1);
        QCOMPARE(cell(w, 0, 1), QStringLiteral("Sick"));
        w.cboEmployees->setCurrentIndex(0);
        // The type box is offset by one from the stored type because index 0 means all types:
        // index 1 selects type 0, index 2 type 1.
        w.cboType->setCurrentIndex(1); // Work
        QCOMPARE(w.resultCount(), 2);

        // An invalid date clears the list when the box is left, and keeps it otherwise.
        w.txtToDate->setText(QStringLiteral("31 Feb 1996"));
        // With a valid date, lifting the type filter would bring back three rows. Still seeing two
        // proves that the reload was skipped and the old list left standing.
        w.cboType->setCurrentIndex(0);
        QCOMPARE(w.lstHoursWorked->topLevelItemCount(), 2);
        w.txtToDate->setText(RecordsText::shortDate(at(16, 0, 0)));
        // setText alone loads nothing; it is the type change that makes the window read the new To
        // date. Bob's 480 minutes on 16 March now fall inside and show as 8.00.
        w.cboType->setCurrentIndex(2); // Vacation
        QCOMPARE(w.resultCount(), 1);
        QCOMPARE(cell(w, 0, 4), QStringLiteral("8.00"));
    }

    // Covers what happens when the keyboard focus leaves a date box: the text is checked, then the
    // list is either loaded or cleared.
    void dateBoxes()
    {
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        ClockScope clock(today());
        auto db = s.open();
        QVERIFY(addClockEmployee(*db, "00101", "Ann"));
        QVERIFY(addRecord(*db, "00101", 1, at(14, 0, 0), std::nullopt, 60, true));
        QVERIFY(addRecord(*db, "00101", 1, at(10, 0, 0), std::nullopt, 60, true));
        MessageScript script;
        frmManual w(*db, nullptr);
        w.show();
        // Focus moves only count in an active window; before that, QApplication::focusWidget()
        // cannot report the box under test.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.lstHoursWorked->topLevelItemCount(), 1);
        // Enter in To goes to From; Enter in From goes to the type box.
        w.txtToDate->setFocus();
        QTest::keyClick(w.txtToDate, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.txtFromDate);
        // Leaving a box with a date that is none clears the list.
        w.txtFromDate->setText(QStringLiteral("tomorrow"));
        QTest::keyClick(w.txtFromDate, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.cboType);
        QCOMPARE(w.lstHoursWorked->topLevelItemCount(), 0);
        // The list is already empty at this point, but the message may arrive only once the event
        // loop runs, hence the waiting compare.
        QTRY_COMPARE(script.shown.size(), 1); // and says why
        QVERIFY(script.texts().at(0).startsWith(QStringLiteral("\"tomorrow\" is not a date.")));
        // Leaving it with a real date loads the range.
        w.txtFromDate->setFocus();
        // The text is set while the box has focus, so that moving on to the type box counts as
        // leaving it and triggers the load.
        w.txtFromDate->setText(RecordsText::shortDate(at(9, 0, 0)));
        w.cboType->setFocus();
        QCOMPARE(w.lstHoursWorked->topLevelItemCount(), 2);
        // 9 to 15 March takes in the absences of the 10th and the 14th: 60 + 60 minutes = 2.00
        // hours.
        QCOMPARE(w.lblTotalHours->text(), QStringLiteral("2.00"));
        // An ISO date is read too, and shown back as the window writes dates.
        w.txtFromDate->setFocus();
        w.txtFromDate->setText(at(14, 0, 0).date().toString(Qt::ISODate));
        w.cboType->setFocus();
        QCOMPARE(w.txtFromDate->text(), RecordsText::shortDate(at(14, 0, 0)));
        QCOMPARE(w.lstHoursWorked->topLevelItemCount(), 1);
        // Still the one message from "tomorrow": neither of the valid dates raised another.
        QCOMPARE(script.shown.size(), 1);
    }

    // Guards against a full table scan when the list is loaded. EXPLAIN QUERY PLAN and its columns
    // are SQLite's, so this test does not go through engines().
    void queryUsesTheClockRecordIndexes()
    {
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        auto db = s.open();
        // The empty id stands for all employees and leaves that condition out, so the two filters
        // can lead the planner to different indexes. Both have to be covered.
        for (const QString& id : {QString(), QStringLiteral("00101")}) {
            ManualFilter f;
            f.userId = id;
            f.from = at(13, 0, 0);
            f.to = at(15, 0, 0);
            QVariantList binds;
            const QString sql = manualEntriesSql(f, &binds);
            // The employee id must travel as a bound value and never appear in the statement text.
            QVERIFY(!sql.contains(QLatin1String("00101")));
            QSqlQuery q;
            QVERIFY(db->query(q, QStringLiteral("EXPLAIN QUERY PLAN ") + sql, binds));
            QStringList plan;
            // Column 3 of the plan holds the readable description of each step.
            while (q.next())
                plan << q.value(3).toString();
            // Exactly one step may read HoursWorked, and through an index. A plain scan lacks this
            // wording, and so does a covering index, so a changed query or index can fail here
            // while still being fast.
            QVERIFY2(plan.filter(QStringLiteral("HoursWorked USING INDEX")).size() == 1,
                     qPrintable(plan.join(QLatin1String(" | "))));
        }
    }

    // After a delete the selection stays at the same position, or moves to the new last row if
    // that position is gone: picking 2 of three leaves two rows and selects 1, picking 0 selects
    // 0. Here -1 means that nothing is selected.
    void deleteSelectsTheNewLast_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pick");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("selectedAfter");
        for (const QString& e : ScratchDatabase::engines()) {
            QTest::newRow(qPrintable(e + "/last of three"))
                << e << 3 << 2 << int(kAnswerFirst) << 2 << 1;
            QTest::newRow(qPrintable(e + "/first of three"))
                << e << 3 << 0 << int(kAnswerFirst) << 2 << 0;
            QTest::newRow(qPrintable(e + "/the only row"))
                << e << 1 << 0 << int(kAnswerFirst) << 0 << -1;
            // With No as the answer, the -1 is only a filler: the selection checks below run for a
            // confirmed delete only.
            QTest::newRow(qPrintable(e + "/answered No"))
                << e << 3 << 2 << int(kAnswerSecond) << 3 << -1;
        }
    }
    void deleteSelectsTheNewLast()
    {
        ZEL_SCRATCH(s);
        QFETCH(int, rows);
        QFETCH(int, pick);
        QFETCH(int, answer);
        QFETCH(int, left);
        QFETCH(int, selectedAfter);
        ClockScope clock(today());
        auto db = s.open();
        QVERIFY(addClockEmployee(*db, "00101", "Ann"));
        for (int i = 0; i < rows; ++i)
            QVERIFY(addRecord(*db, "00101", 0, at(15, 8 + i, 0), at(15, 9 + i, 0), 60, true));
        frmManual w(*db, nullptr);
        // Clock-ins are an hour apart, so this text identifies the entry. It has to be read before
        // the click, as the row may be gone afterwards.
        const QString doomed = cell(w, pick, 2);
        w.lstHoursWorked->setCurrentItem(w.lstHoursWorked->topLevelItem(pick));
        MessageScript script;
        // The answer is queued first because the click asks its question before it returns.
        script.answer(MessageAnswer(answer));
        w.cmdDeleteEntry->click();
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(script.shown.first().text,
                 QStringLiteral("Are you sure you want to delete selected entry?"));
        QCOMPARE(script.shown.first().title, QStringLiteral("Delete"));
        QCOMPARE(script.shown.first().style, int(kYesNo));
        // Database and list are counted separately, so a row removed from only one of them is
        // noticed.
        QCOMPARE(count(*db), left);
        QCOMPARE(w.lstHoursWorked->topLevelItemCount(), left);
        if (answer == kAnswerFirst) {
            for (int i = 0; i < left; ++i)
                QVERIFY(cell(w, i, 2) != doomed);
        }
        const QList<QTreeWidgetItem*> sel = w.lstHoursWorked->selectedItems();
        // With no rows left there is nothing to act on, so both buttons must be off again;
        // otherwise the newly selected row keeps them usable.
        if (selectedAfter < 0 && answer == kAnswerFirst) {
            QVERIFY(sel.isEmpty());
            QVERIFY(!w.cmdEditEntry->isEnabled() && !w.cmdDeleteEntry->isEnabled());
        } else if (answer == kAnswerFirst) {
            QCOMPARE(sel.size(), 1);
            QCOMPARE(w.lstHoursWorked->indexOfTopLevelItem(sel.first()), selectedAfter);
            QVERIFY(w.cmdDeleteEntry->isEnabled());
        }
    }

    void rowTexts_data() { addEngineRows(); }
    // Expected order is Ann's 15 March, Ann's 14 March, Bob, Cy; the row numbers below rely on it.
    void rowTexts()
    {
        ZEL_SCRATCH(s);
        ClockScope clock(today());
        auto db = s.open();
        QVERIFY(addClockEmployee(*db, "00101", "Ann"));
        QVERIFY(addClockEmployee(*db, "00102", "Bob"));
        QVERIFY(addClockEmployee(*db, "00103", "Cy"));
        // Ann: two absences of 450 minutes, one paid; Bob: a completed afternoon; Cy: open.
        QVERIFY(addRecord(*db, "00101", 1, at(15, 0, 0), std::nullopt, 450, true));
        QVERIFY(addRecord(*db, "00101", 3, at(14, 0, 0), std::nullopt, 450, false));
        QVERIFY(addRecord(*db, "00102", 0, at(15, 13, 30), at(15, 17, 0), 210, false));
        QVERIFY(addRecord(*db, "00103", 0, at(15, 7, 5), std::nullopt, QVariant(), true));
        frmManual w(*db, nullptr);
        QCOMPARE(w.resultCount(), 4);
        // Only the paid absence counts: Bob's afternoon is unpaid, Cy's entry has no minutes.
        QCOMPARE(w.lblTotalHours->text(), QStringLiteral("7.50"));

        QCOMPARE(cell(w, 0, 1), QStringLiteral("Vacation"));
        QCOMPARE(cell(w, 0, 4), QStringLiteral("7.50"));
        QCOMPARE(cell(w, 0, 5), QStringLiteral("Yes"));
        QCOMPARE(cell(w, 1, 5), QStringLiteral("No"));
        // An absence has a day but no clock-out, so the out cell is empty.
        QCOMPARE(cell(w, 0, 3), QString());

        // Date and time are joined by two spaces, on the 12-hour clock until chkFormat is ticked.
        QCOMPARE(cell(w, 2, 2), RecordsText::shortDate(at(15, 0, 0)) + "  01:30 PM");
        QCOMPARE(cell(w, 2, 3), RecordsText::shortDate(at(15, 0, 0)) + "  05:00 PM");
        QCOMPARE(cell(w, 2, 4), QStringLiteral("3.50"));

        // The open entry shows its in date and time and nothing more.
        QCOMPARE(cell(w, 3, 1), QStringLiteral("Work"));
        QCOMPARE(cell(w, 3, 2), RecordsText::shortDate(at(15, 0, 0)) + "  07:05 AM");
        QCOMPARE(cell(w, 3, 3), QString());
        QCOMPARE(cell(w, 3, 4), QString());
        // Cy's record is stored as paid, yet the paid cell stays blank while the entry is open.
        QCOMPARE(cell(w, 3, 5), QString());

        // Both filters are set before the format changes, because switching to 24-hour time
        // rewrites the rows and must not reset either selection.
        w.cboType->setCurrentIndex(1);
        w.cboEmployees->setCurrentIndex(2);
        w.chkFormat->setChecked(true);
        QCOMPARE(w.cboType->currentIndex(), 1);
        QCOMPARE(w.cboEmployees->currentIndex(), 2);
        QCOMPARE(cell(w, 0, 2), RecordsText::shortDate(at(15, 0, 0)) + "  13:30");
        QCOMPARE(cell(w, 0, 3), RecordsText::shortDate(at(15, 0, 0)) + "  17:00");
        QCOMPARE(w.sFormatTime(DateTime::fromTime(13, 30)), QStringLiteral("13:30"));

        // Nothing matching: no total, no scrolling.
        w.cboEmployees->setCurrentIndex(3);
        w.cboType->setCurrentIndex(2);
        QCOMPARE(w.resultCount(), 0);
        // An empty result leaves the label blank rather than showing "0.00".
        QCOMPARE(w.lblTotalHours->text(), QString());
    }

    // Runs the rounding case of the formatter through the database and the window's own summing,
    // where the small binary errors really build up.
    void paidTotalOfFractionalHours()
    {
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        ClockScope clock(today());
        auto db = s.open();
        QVERIFY(addClockEmployee(*db, "00101", "Ann"));
        // Fifty paid absences of 0.33 hours: 990 minutes, 16.50 hours, not a hundredth less.
        for (int i = 0; i < 50; ++i)
            QVERIFY(addRecord(*db, "00101", 4, at(15, 0, 0), std::nullopt, 0.33 * 60, true));
        frmManual w(*db, nullptr);
        QCOMPARE(w.resultCount(), 50);
        QCOMPARE(w.lblTotalHours->text(), QStringLiteral("16.50"));
        QCOMPARE(cell(w, 0, 4), QStringLiteral("0.33"));
    }

    void editPreloadsTheDialog_data() { addEngineRows(); }
    // The dialogs are filled but never executed, so no modal loop is involved. The order matters:
    // select the row, build the dialog, connect it with follow(), then preload from the selected
    // row.
    void editPreloadsTheDialog()
    {
        ZEL_SCRATCH(s);
        ClockScope clock(today());
        auto db = s.open();
        QVERIFY(addClockEmployee(*db, "00101", "Ann"));
        QVERIFY(addRecord(*db, "00101", 1, at(15, 0, 0), std::nullopt, 450, true));
        QVERIFY(addRecord(*db, "00101", 0, at(14, 7, 5), std::nullopt, QVariant(), true));
        frmManual w(*db, nullptr);
        w.chkFormat->setChecked(true);
        {
            w.lstHoursWorked->setCurrentItem(w.lstHoursWorked->topLevelItem(0));
            frmDateTime dlg(*db, &w, frmDateTime::Mode::Edit, w.twentyFourHour());
            w.follow(dlg);
            w.preloadEditor(dlg);
            QCOMPARE(dlg.lstNameAdded->count(), 1);
            QCOMPARE(dlg.lstNameAdded->item(0)->text(), QStringLiteral("Ann\t\t\t\t00101"));
            // The dialog's type box has no entry for all types, so its index equals the stored
            // type: 1 is Vacation here, whereas the window's own box has it at 2.
            QCOMPARE(dlg.cboType->currentIndex(), 1);
            QCOMPARE(dlg.txtDate->text(), RecordsText::shortDate(at(15, 0, 0)));
            // The editor drops the trailing zero: 450 / 60 is "7.5" here but "7.50" in the list.
            QCOMPARE(dlg.txtHoursMissed->text(), QStringLiteral("7.5"));
            QVERIFY(dlg.chkPaid->isChecked());
            // An absence uses the single date field, so the clock-in date is locked.
            QVERIFY(dlg.txtDate->isEnabled() && !dlg.txtDateIn->isEnabled());
        }
        {
            w.lstHoursWorked->setCurrentItem(w.lstHoursWorked->topLevelItem(1));
            frmDateTime dlg(*db, &w, frmDateTime::Mode::Edit, w.twentyFourHour());
            w.follow(dlg);
            w.preloadEditor(dlg);
            QCOMPARE(dlg.cboType->currentIndex(), 0);
            QCOMPARE(dlg.txtDateIn->text(), RecordsText::shortDate(at(14, 0, 0)));
            // The 24-hour setting reaches the dialog through its constructor and changes both the
            // text and the input mask, which has no room for AM or PM.
            QCOMPARE(dlg.mskTimeIn->text(), QStringLiteral("07:05"));
            QCOMPARE(dlg.mskTimeIn->inputMask(), QStringLiteral("99:99"));
            QCOMPARE(dlg.txtDateOut->text(), QString());
        }
    }

    void addAndEditOpenTheTimeEntryDialog()
    {
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        ClockScope clock(today());
        auto db = s.open();
        QVERIFY(addClockEmployee(*db, "00101", "Ann"));
        QVERIFY(addRecord(*db, "00101", 0, at(14, 8, 0), at(14, 16, 0), 480, true));
        frmManual w(*db, nullptr);
        QVERIFY(!w.cmdEditEntry->isEnabled());
        w.lstHoursWorked->setCurrentItem(w.lstHoursWorked->topLevelItem(0));
        bool seen = false;
        // The click below blocks in the dialog's modal loop until it closes, so the steps inside
        // must be queued beforehand and run from that loop.
        QTimer::singleShot(0, [&] {
            frmDateTime* d = nullptr;
            QTRY_VERIFY((d = qobject_cast<frmDateTime*>(QApplication::activeModalWidget())));
            QCOMPARE(d->mode(), frmDateTime::Mode::Edit);
            QCOMPARE(d->mskTimeOut->text(), QStringLiteral("04:00 PM"));
            d->mskTimeOut->setText(QStringLiteral("05:00 PM"));
            // A failed check inside the lambda leaves only the lambda. The flag, tested after the
            // click, shows that the steps got this far.
            seen = true;
            d->cmdOK->click();
        });
        w.cmdEditEntry->click();
        QVERIFY(seen);
        // 08:00 to 17:00 is nine hours, 540 minutes: the total is recalculated from the new
        // clock-out, not kept at 480.
        QCOMPARE(count(*db, "TotalTime = 540"), 1);
        QCOMPARE(cell(w, 0, 4), QStringLiteral("9.00"));

        seen = false;
        QTimer::singleShot(0, [&] {
            frmDateTime* d = nullptr;
            QTRY_VERIFY((d = qobject_cast<frmDateTime*>(QApplication::activeModalWidget())));
            QCOMPARE(d->mode(), frmDateTime::Mode::Add);
            QCOMPARE(d->lstName->count(), 1);
            seen = true;
            d->cmdCancel->click();
        });
        w.cmdAddEntry->click();
        QVERIFY(seen);
        // Cancel in the Add dialog must store nothing, so the edited record is still the only one.
        QCOMPARE(count(*db), 1);
    }

    // A work record the station stored unpaid (its hours cannot be right) stands out until an
    // administrator edits it; the dialog refuses to keep the 25 hours and saves the corrected
    // entry as paid.
    void unpaidWorkStandsOutUntilEdited()
    {
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        ClockScope clock(today());
        auto db = s.open();
        QVERIFY(addClockEmployee(*db, "00101", "Ann"));
        QVERIFY(setConfig(*db, 5, 0, QVariant()));
        // 08:00 to 09:00 the next day is 25 hours, or 1500 minutes, one hour over what the dialog
        // accepts.
        QVERIFY(addRecord(*db, "00101", 0, at(14, 8, 0), at(15, 9, 0), 1500, false));
        QVERIFY(addRecord(*db, "00101", 0, at(13, 8, 0), at(13, 16, 0), 480, true));
        frmManual w(*db, nullptr);
        // An item nobody has coloured has a background brush of style NoBrush, so any other style
        // means the row is highlighted.
        auto marked = [&](int row) {
            QTreeWidgetItem* item = w.lstHoursWorked->topLevelItem(row);
            return item && item->background(0).style() != Qt::NoBrush;
        };
        QVERIFY(marked(0));
        QVERIFY(!marked(1));
        // Only the paid 480 minutes count; the 25 hours stay out of the total until they are
        // corrected.
        QCOMPARE(w.lblTotalHours->text(), QStringLiteral("8.00"));

        MessageScript script;
        w.lstHoursWorked->setCurrentItem(w.lstHoursWorked->topLevelItem(0));
        bool seen = false;
        QTimer::singleShot(0, [&] {
            frmDateTime* d = nullptr;
            QTRY_VERIFY((d = qobject_cast<frmDateTime*>(QApplication::activeModalWidget())));
            d->cmdOK->click(); // 25 hours: refused, the dialog stays
            QCOMPARE(script.texts(), QStringList{"A work entry cannot be longer than 24 hours."});
            // Moving the clock-out back to 14 March, 17:00, leaves nine hours. The paid box is not
            // touched here, so the paid flag checked below comes from saving.
            d->txtDateOut->setText(RecordsText::shortDate(at(14, 0, 0)));
            d->mskTimeOut->setText(QStringLiteral("05:00 PM"));
            seen = true;
            d->cmdOK->click();
        });
        w.cmdEditEntry->click();
        QVERIFY(seen);
        QCOMPARE(count(*db, "Paid = TRUE AND TotalTime = 540"), 1);
        // The corrected entry is still row 0, as its clock-in on the 14th is newer than the one on
        // the 13th.
        QVERIFY(!marked(0));
        // 480 + 540 = 1020 minutes, so the corrected entry now counts towards the total.
        QCOMPARE(w.lblTotalHours->text(), QStringLiteral("17.00"));
    }

    void calendarButtons()
    {
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        ClockScope clock(today());
        auto db = s.open();
        QVERIFY(addClockEmployee(*db, "00101", "Ann"));
        // 5 March lies before the default range, so the list starts empty and fills only once the
        // From date has moved back.
        QVERIFY(addRecord(*db, "00101", 1, at(5, 0, 0), std::nullopt, 60, true));
        frmManual w(*db, nullptr);
        QCOMPARE(w.resultCount(), 0);
        PickDateScript picks;
        // Answers are used in order, one per click. An empty one is a cancelled calendar and must
        // leave the box as it was.
        picks.answer(QString()); // cancelled
        picks.answer(RecordsText::shortDate(at(1, 0, 0)));
        w.cmdShowCalFromDate->click();
        QCOMPARE(w.txtFromDate->text(), RecordsText::shortDate(at(13, 0, 0)));
        // An unreadable To date must not stop the calendar from filling the From box.
        w.txtToDate->setText(QStringLiteral("nonsense"));
        w.cmdShowCalFromDate->click();
        QCOMPARE(w.txtFromDate->text(), RecordsText::shortDate(at(1, 0, 0)));
        // The box's date starts the calendar; a box without one starts it at now.
        QCOMPARE(picks.askedSeconds.at(0), at(13, 0, 0).seconds());
        w.txtFromDate->setText(QStringLiteral("nonsense"));
        w.cmdShowCalFromDate->click();
        QCOMPARE(picks.askedSeconds.at(2), today().seconds());
        // No prepared answer is left for this third click, and the box keeps its text.
        QCOMPARE(w.txtFromDate->text(), QStringLiteral("nonsense"));
        w.txtFromDate->setText(RecordsText::shortDate(at(1, 0, 0)));
        w.txtToDate->setText(RecordsText::shortDate(at(15, 0, 0)));
        picks.answer(RecordsText::shortDate(at(15, 0, 0)));
        w.cmdShowCalForToDate->click();
        // Picking a date loads the list by itself, without the focus leaving a box: 1 to 15 March
        // now includes the absence of the 5th.
        QCOMPARE(w.resultCount(), 1);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its generated .moc has to be included here,
// after the class.
ZEL_TEST_MAIN_UI(TestManual)
#include "tst_manual.moc"
