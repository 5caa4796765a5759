// The scheduler window over a scratch database: painting the day grid for the right
// employees, the template editor's error lock, the save prompts, the template assignment and
// the window settings.
#include "DayTab.h"
#include "Dialogs.h"
#include "SchedulerFixture.h"
#include "TestMain.h"
#include "frmSchedName.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <memory>

namespace {

using schedfix::addTemplate;
using schedfix::kApp;
using schedfix::resetWindowSettings;
using schedfix::t;

// Presses at fromSlot of the row, moves to toSlot and lets go, as the user's mouse does.
void drag(ScheduleGrid* grid, int row, int fromSlot, int toSlot)
{
    // Half a slot and half a row are added so that the press lands in the middle of a cell and not
    // on a line between two. A slot is a quarter of an hour and the last one is included: 32 to 35
    // covers 08:00 to 09:00.
    QTest::mousePress(grid, Qt::LeftButton, {}, grid->pointAt(fromSlot + 0.5, row + 0.5));
    const QPoint to = grid->pointAt(toSlot + 0.5, row + 0.5);
    // A move event names no button as its cause but lists the left one as held down, which is how
    // Qt reports a drag. sendEvent delivers it at once, so the grid has seen the move before the
    // button is released.
    QMouseEvent move(QEvent::MouseMove, to, grid->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     {});
    QApplication::sendEvent(grid, &move);
    QTest::mouseRelease(grid, Qt::LeftButton, {}, to);
}

void type(QLineEdit* field, const QString& digits)
{
    // The time fields have an input mask whose colon stays in place when they are cleared. Typing
    // has to start at position 0 so that the digits fill the mask from the left: "1030" reads
    // 10:30. Empty digits just leave the field blank.
    field->clear();
    field->setCursorPosition(0);
    QTest::keyClicks(field, digits);
}

QString dayText(Database& db, const QString& id)
{
    // Gives the stored day as four times, in and out of the first and then of the second shift,
    // with "-" for one that is not there: "08:00 16:00 - -". The date is the same in every call.
    return schedfix::dayText(db, id, workplace::monday(0, 0));
}

// Twenty employees on "Day" (08:00-16:00 on Mondays), five on no template; "Day Shift" unused.
struct Scene : schedfix::SceneBase
{
    explicit Scene(const ScratchDatabase& scratch) : SceneBase(scratch)
    {
        // The templates have to exist before the employees, who are stored with the template's
        // identifier. Both have a shift on Monday and on no other day.
        day = addTemplate(*db, QStringLiteral("Day"), t(8, 0), t(16, 0));
        dayShift = addTemplate(*db, QStringLiteral("Day Shift"), t(6, 0), t(14, 0));
        // Identifiers run from "000" to "024" and names from "Emp 00" to "Emp 24", so the number
        // in either is also the employee's row in the full list. From 20 on the template is a null
        // integer, which is stored as NULL.
        for (int i = 0; i < 25; ++i)
            schedfix::addEmployee(*db, QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')),
                                  QStringLiteral("Emp %1").arg(i, 2, 10, QLatin1Char('0')),
                                  i < 20 ? QVariant(day) : QVariant(QMetaType(QMetaType::Int)));
    }
    // The result can be null, so each test checks it before using the window.
    frmSchedule* open() { return show(false); }
    frmSchedule* openOnDay()
    {
        // Choosing the Day tab is what loads the day, so tests that need the grid filled start
        // here. A null window is passed on for the caller's own check.
        frmSchedule* f = open();
        if (f)
            part<QTabWidget>(f, "tabSchedule")->setCurrentIndex(frmSchedule::TabDay);
        return f;
    }
    int userSchedules()
    {
        // Counts the days stored for single employees. The scene writes none, so the number is
        // what the test's own saves have added.
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM UserSchedule")).toInt();
    }

    // Identifiers of the two templates, filled in by the constructor and compared with what the
    // employees' rows hold.
    int day = 0;
    int dayShift = 0;
};

} // namespace

// Each test makes a scratch database, a Scene on it and a window from the Scene, and then works
// the controls by their object names. The database is declared before the Scene, so it is
// destroyed after it. Messages go to s.script: an answer is queued before the action that asks,
// and the texts shown are read afterwards. Some checks read the window's own state through
// dayView() and templateEditor(), others the rows in the database.
class TestSchedWindow : public QObject
{
    Q_OBJECT
private slots:
    // Each tab shows the controls of the row below the tabs that it uses, and only those.
    void rowControlsFollowTheTab_data()
    {
        // The names in each row stand in the order in which the test looks the controls up,
        // because the two lists are compared entry by entry.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("templates") << int(frmSchedule::TabTemplates)
                                   << QStringList{"cmdSave", "cmdCancel", "cboTZoom", "chkHours"};
        QTest::newRow("day") << int(frmSchedule::TabDay)
                             << QStringList{"cmdSave", "cmdCancel", "cboZoom", "chkHours",
                                            "cboSchedules"};
        QTest::newRow("week") << int(frmSchedule::TabWeek)
                              << QStringList{"cmdSave", "cmdCancel", "cboSchedules"};
        QTest::newRow("reports") << int(frmSchedule::TabReports)
                                 << QStringList{"cmdPrint", "cmdSavePdf", "chkHours",
                                                "cboSchedules"};
        QTest::newRow("employees") << int(frmSchedule::TabEmployees) << QStringList{};
    }
    void rowControlsFollowTheTab()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, shown);
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch);
        frmSchedule* w = s.open();
        QVERIFY(w);
        part<QTabWidget>(w, "tabSchedule")->setCurrentIndex(tab);
        QStringList visible;
        // Goes through the controls that come and go with the tab. isVisible() is true only when
        // the window and all parents are shown too, so the window has to be open by now.
        for (const char* name : {"cmdSave", "cmdCancel", "cmdPrint", "cmdSavePdf", "cboTZoom",
                                 "cboZoom", "chkHours", "cboSchedules"})
            if (part<QWidget>(w, name)->isVisible())
                visible << QString::fromLatin1(name);
        QCOMPARE(visible, shown);
        // The Exit button is not among the controls above because it stays on every tab.
        QVERIFY(part<QPushButton>(w, "cmdExit")->isVisible());
    }

    // QTest calls this after each test and each data row, passed or failed. A window stores its
    // size, place and tab when it closes, and these would otherwise decide how the next test's
    // window opens.
    void cleanup() { resetWindowSettings(); }

    // Filtered by template and scrolled, a drag and typed times land on the employees shown
    // on those rows, and the station reads exactly those back.
    void dayEditsLandOnTheRightEmployees_data() { addEngineRows(); }
    void dayEditsLandOnTheRightEmployees()
    {
        ZEL_SCRATCH(scratch);
        Scene s(scratch);
        frmSchedule* w = s.openOnDay();
        QVERIFY(w);
        QVERIFY(w->dayLoaded());
        QCOMPARE(w->dayView().employees.size(), 25);
        // The match is on the whole name, so this picks "Day" and not "Day Shift", and leaves the
        // 20 employees who are on it.
        QVERIFY(bSelectComboIndex(w, QStringLiteral("Day")));
        QCOMPARE(w->dayView().employees.size(), 20);
        // The scroll bar counts the names that do not fit, so at its maximum the last employee is
        // on the lowest full row.
        QCOMPARE(part<QScrollBar>(w, "vscNames")->maximum(), 20 - DayTab::kVisibleNames);
        // From here a row of the name list and an employee's index differ by 5, so an edit that
        // mixed the two up would land on the wrong person.
        part<QScrollBar>(w, "vscNames")->setValue(5);
        QCOMPARE(part<QListWidget>(w, "lstNames")->item(0)->text(), QStringLiteral("Emp 05"));

        // Second visible row is employee 6: 18:00-20:00 after the template's shift.
        drag(part<ScheduleGrid>(w, "picTable"), 6, 72, 79);
        // The grid's rows and dayEmployee() count through all the filtered employees, while
        // lstNames counts from the first one visible: 6 - 5 = 1.
        QCOMPARE(w->dayEmployee(), 6);
        QCOMPARE(part<QListWidget>(w, "lstNames")->currentRow(), 1);
        // The template's 08:00-16:00 is the first shift, so the dragged one appears in the second
        // pair. Slot 72 is 72 / 4 = 18 hours.
        QCOMPARE(part<QLineEdit>(w, "mebFrom2")->text(), QStringLiteral("18:00"));
        // The row cut by the bottom edge and the rows below take no press.
        drag(part<ScheduleGrid>(w, "picTable"), 5 + DayTab::kVisibleNames, 40, 44);
        QCOMPARE(w->dayEmployee(), 6);

        // Typed times for employee 8, then the list scrolls away before the field is left.
        part<QListWidget>(w, "lstNames")->setCurrentRow(3);
        // Row 3 of the scrolled list is employee 3 + 5 = 8.
        QCOMPARE(w->dayEmployee(), 8);
        type(part<QLineEdit>(w, "mebFrom1"), QStringLiteral("1030"));
        // The typed time has not been confirmed yet. Scrolling has to keep it with employee 8,
        // although row 3 of the list now belongs to employee 3.
        part<QScrollBar>(w, "vscNames")->setValue(0);
        QCOMPARE(part<QLineEdit>(w, "mebFrom1")->text(), QStringLiteral("10:30"));
        QCOMPARE(w->dayEmployee(), 8);
        QCOMPARE(part<QListWidget>(w, "lstNames")->currentRow(),
                 8); // the same employee, now further down
        QVERIFY(w->cmdSave_Click());
        QCOMPARE(w->dayView().state, Saved);

        // The added shift is stored next to the template's, since a stored day stands in place of
        // the template for that employee.
        QCOMPARE(dayText(*s.db, "006"), QStringLiteral("08:00 16:00 18:00 20:00"));
        QCOMPARE(dayText(*s.db, "008"), QStringLiteral("10:30 16:00 - -"));
        // Employee 3 is the one on list row 3 after scrolling back, and 5 and 7 are next to the
        // edited ones. They must still read as their template says.
        for (const char* id : {"000", "003", "005", "007", "018"})
            QCOMPARE(dayText(*s.db, id), QStringLiteral("08:00 16:00 - -"));
        // Only the two changed employees got rows. The others go on following their template.
        QCOMPARE(s.userSchedules(), 2);
        QVERIFY(s.script.shown.isEmpty());
    }

    void invalidDateUnloadsTheDay()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch);
        frmSchedule* w = s.openOnDay();
        QVERIFY(w);
        // Slots 4 to 8 are 01:00 to 02:15, clear of the template's shift, so the drag adds a shift
        // and the day counts as changed.
        drag(part<ScheduleGrid>(w, "picTable"), 0, 4, 8);
        QCOMPARE(w->dayView().state, Changed);
        // The second answer is No. It has to be queued first because the question comes up while
        // the date field's signal is being handled.
        s.script.answer(kAnswerSecond);
        part<QLineEdit>(w, "txtDate")->setText(QStringLiteral("31/31/2026x"));
        // setText() clears the modified mark, so it is set again afterwards to make the text look
        // typed by the user. editingFinished is emitted by hand because no key was pressed.
        part<QLineEdit>(w, "txtDate")->setModified(true);
        emit part<QLineEdit>(w, "txtDate")->editingFinished();
        QCOMPARE(s.script.texts(),
                 QStringList{QStringLiteral("Do you want to save the current schedules?")});
        QVERIFY(!w->dayLoaded());
        QVERIFY(w->dayView().date.isNoTime());
        QCOMPARE(part<QListWidget>(w, "lstNames")->count(), 0);
        QVERIFY(!part<QPushButton>(w, "cmdSave")->isEnabled());
        QVERIFY(!part<QLineEdit>(w, "mebFrom1")->isEnabled());
        // With no day loaded the grid takes the same drag without any change.
        drag(part<ScheduleGrid>(w, "picTable"), 0, 4, 8);
        QCOMPARE(w->dayView().state, Unchanged);
        // With nothing loaded Save reports success and writes nothing, as the count of rows
        // confirms.
        QVERIFY(w->cmdSave_Click());
        QCOMPARE(s.userSchedules(), 0);
    }

    // A third shift on a template day: the message, the red row and the lock, until the row
    // is back to two shifts; then Save stores it.
    void templateThirdShiftLocks()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch);
        frmSchedule* w = s.open();
        QVERIFY(w);
        // Until a template is chosen or created there is nothing to draw on, so the grid takes no
        // input.
        QVERIFY(!part<ScheduleGrid>(w, "picTemplate")->acceptsInput());
        // The handler is set up before the click on New, because the name dialog opens during that
        // click and has to be filled in and closed from inside it.
        onDialog<frmSchedName>([](frmSchedName* d) {
            d->findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(QStringLiteral("Split"));
            d->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        });
        part<QPushButton>(w, "cmdNew")->click();
        QCOMPARE(w->templateEditor().mode, TemplateMode::Creating);
        QVERIFY(part<ScheduleGrid>(w, "picTemplate")->acceptsInput());
        ScheduleGrid* g = part<ScheduleGrid>(w, "picTemplate");
        drag(g, 1, 32, 35); // Monday 08:00-09:00
        drag(g, 1, 48, 51); // 12:00-13:00
        // Two shifts on one day are within the limit and bring no message.
        QVERIFY(s.script.shown.isEmpty());
        drag(g, 1, 56, 59); // 14:00-15:00: a third
        QCOMPARE(s.script.texts(),
                 QStringList{QStringLiteral("There can only be 2 shifts per day")});
        // The third shift stays in the grid, marked as an error, so the user can choose which one
        // to remove.
        QCOMPARE(w->templateEditor().state, ShiftError);
        QCOMPARE(g->errorRow(), 1);
        // Save is shut while the row cannot be stored, and Cancel stays open as a way out.
        QVERIFY(!part<QPushButton>(w, "cmdSave")->isEnabled());
        QVERIFY(part<QPushButton>(w, "cmdCancel")->isEnabled());
        // With both lists locked, no other day or template can be chosen while Monday still holds
        // three shifts.
        QVERIFY(!part<QListWidget>(w, "lstDays")->isEnabled());
        QVERIFY(!part<QListWidget>(w, "lstSchedules")->isEnabled());
        for (int tab : {1, 2, 3})
            QVERIFY(!part<QTabWidget>(w, "tabSchedule")->isTabEnabled(tab));
        // The Employees tab stays open; from it only the template can be gone back to, and
        // the template waits there as it was.
        QTabWidget* tabs = part<QTabWidget>(w, "tabSchedule");
        QVERIFY(tabs->isTabEnabled(frmSchedule::TabEmployees));
        tabs->setCurrentIndex(frmSchedule::TabEmployees);
        QCOMPARE(tabs->currentIndex(), int(frmSchedule::TabEmployees));
        QVERIFY(tabs->isTabEnabled(frmSchedule::TabTemplates));
        for (int tab : {1, 2, 3})
            QVERIFY(!tabs->isTabEnabled(tab));
        tabs->setCurrentIndex(frmSchedule::TabTemplates);
        QCOMPARE(w->templateEditor().state, ShiftError);
        // Counts the separate runs on Monday's row. There are still three, so going to another tab
        // and back neither dropped one nor joined two.
        QCOMPARE(nTimesInRow(w->templateEditor().matrix, 1, kHours), 3);
        QCOMPARE(g->errorRow(), 1);
        // Passing through the time fields, which show the first and last shift, drops none.
        QLineEdit* from1 = part<QLineEdit>(w, "mebTFrom1");
        // Return applies a field even when nothing was typed. The two pairs can show only two of
        // the three shifts, so writing them back to the row would lose the middle one.
        from1->setFocus();
        QTest::keyClick(from1, Qt::Key_Return);
        QTest::keyClick(part<QLineEdit>(w, "mebTTo1"), Qt::Key_Return);
        QCOMPARE(nTimesInRow(w->templateEditor().matrix, 1, kHours), 3);
        QCOMPARE(w->templateEditor().state, ShiftError);
        // Other rows take no press while Monday is in error.
        drag(g, 3, 32, 35);
        QCOMPARE(nTimesInRow(w->templateEditor().matrix, 3, kHours), 0);
        // Erasing the middle run on the red row ends the error.
        drag(g, 1, 48, 51);
        // A drag that starts on a filled slot clears: slots 48 to 51 were the 12:00-13:00 shift,
        // which leaves 08:00-09:00 and 14:00-15:00. The error ends but the edits are unsaved,
        // hence Changed.
        QCOMPARE(w->templateEditor().state, Changed);
        QCOMPARE(g->errorRow(), -1);
        QVERIFY(part<QListWidget>(w, "lstDays")->isEnabled());
        for (int tab : {1, 2, 3, 4})
            QVERIFY(part<QTabWidget>(w, "tabSchedule")->isTabEnabled(tab));
        QVERIFY(w->cmdSave_Click());
        // Once stored, the new template stays open and is edited like one chosen from the list.
        QCOMPARE(w->templateEditor().mode, TemplateMode::Editing);
        // The column holds more than the time of day, so the last eight characters are compared.
        // The 14:00-15:00 run, drawn third, is now the second shift and supplies MonOut2 below.
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT MonIn1 FROM ScheduleTemplate WHERE "
                                             "TempName = 'Split'"))
                     .toString()
                     .right(8),
                 QStringLiteral("08:00:00"));
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT MonOut2 FROM ScheduleTemplate WHERE "
                                             "TempName = 'Split'"))
                     .toString()
                     .right(8),
                 QStringLiteral("15:00:00"));
    }

    // The four fields always show what the row holds: each entry that can be applied changes
    // the grid at once, emptying a pair removes its shift, and what cannot be applied is said
    // on the message line under the fields (and stops Save), the grid unchanged.
    void fieldsShowWhatTheRowHolds_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("template") << int(frmSchedule::TabTemplates);
        QTest::newRow("day") << int(frmSchedule::TabDay);
    }
    void fieldsShowWhatTheRowHolds()
    {
        QFETCH(int, tab);
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch);
        // One test covers both tabs: names, the matrix and the status label are picked here, and
        // the steps after that are the same for either.
        const bool day = tab == frmSchedule::TabDay;
        frmSchedule* w = day ? s.openOnDay() : s.open();
        QVERIFY(w);
        QStringList names = {"mebTFrom1", "mebTTo1", "mebTFrom2", "mebTTo2"};
        if (day) {
            names = QStringList{"mebFrom1", "mebTo1", "mebFrom2", "mebTo2"};
            // Row 1 is employee "001" on the Day tab and Monday on the template tab, so the checks
            // can read row 1 of the matrix in both cases.
            part<QListWidget>(w, "lstNames")->setCurrentRow(1);
        } else {
            QListWidget* list = part<QListWidget>(w, "lstSchedules");
            // Setting the current item does not emit itemClicked, the signal that opens a
            // template, so it is emitted by hand.
            list->setCurrentItem(list->findItems(QStringLiteral("Day"), Qt::MatchExactly).first());
            emit list->itemClicked(list->currentItem());
            part<QListWidget>(w, "lstDays")->setCurrentRow(1);
        }
        // A reference to the window's own matrix, not a copy, so that shifts() below sees the grid
        // as it is after each entry.
        const QuarterMatrix& m = day ? w->dayView().matrix : w->templateEditor().matrix;
        QLabel* status = part<QLabel>(w, day ? "lblDayStatus" : "lblTimeStatus");
        // Joins the four fields into one text. The mask's underscores are removed, so an empty
        // field reads ":" and one shift reads "08:00|16:00|:|:".
        auto fields = [&] {
            QStringList out;
            for (const QString& n : names)
                out << part<QLineEdit>(w, qPrintable(n))->text().remove(QLatin1Char('_'));
            return out.join(QLatin1Char('|'));
        };
        // Types over the whole field and presses Return, which applies the entry. The index counts
        // from, to, from, to across the two pairs.
        auto enter = [&](int field, const QString& digits) {
            QLineEdit* f = part<QLineEdit>(w, qPrintable(names[field]));
            f->setFocus();
            type(f, digits);
            QTest::keyClick(f, Qt::Key_Return);
        };
        auto shifts = [&] { return shiftsInRow(m, 1); };
        QCOMPARE(fields(), QStringLiteral("08:00|16:00|:|:"));
        enter(1, QStringLiteral("1200"));
        // A shift is a start slot and the slot after its last one, in quarter hours: 08:00 is 8 *
        // 4 = 32 and 12:00 is 48.
        QVERIFY(shifts() == QVector<Shift>({{32, 48}}));
        enter(2, QStringLiteral("1230"));
        // A start without an end is no shift yet, so the message line asks for the other half.
        QVERIFY(status->text().contains(QStringLiteral("needs both")));
        enter(3, QStringLiteral("1630"));
        // 12:30 is slot 50 and 16:30 slot 66. The second shift appears once its pair is complete.
        QVERIFY(shifts() == QVector<Shift>({{32, 48}, {50, 66}}));
        QCOMPARE(fields(), QStringLiteral("08:00|12:00|12:30|16:30"));
        QVERIFY(status->text().isEmpty());
        // An overlap is refused where the user looks, and Save will not store past it.
        enter(1, QStringLiteral("1300"));
        // 13:00 is slot 52, past the second shift's start at 50, so the entry is refused and the
        // first shift still ends at 48.
        QVERIFY2(status->text().contains(QStringLiteral("overlap")), qPrintable(status->text()));
        QVERIFY(shifts() == QVector<Shift>({{32, 48}, {50, 66}}));
        // Forgets earlier messages, so the count of one below is the message from Save alone.
        s.script.clear();
        QVERIFY(!w->cmdSave_Click());
        QCOMPARE(s.script.shown.size(), 1);
        QVERIFY(s.script.shown.first().text.contains(QStringLiteral("overlap")));
        // Typing a time that fits again clears the message, and the way is open for further
        // entries.
        enter(1, QStringLiteral("1200"));
        QVERIFY(status->text().isEmpty());
        // Emptying a pair removes its shift.
        enter(2, QString());
        // The second shift goes when both its fields are empty. The first pair is not touched by
        // it.
        enter(3, QString());
        QVERIFY(shifts() == QVector<Shift>({{32, 48}}));
        QCOMPARE(fields(), QStringLiteral("08:00|12:00|:|:"));
        // A night shift says how to enter it; bad times say why.
        enter(0, QStringLiteral("2200"));
        // An end before the start would run past midnight, which one day's row cannot hold. The
        // message tells the user to enter the part up to 24:00 on this day.
        enter(1, QStringLiteral("0600"));
        QVERIFY2(status->text().contains(QStringLiteral("22:00 - 24:00 on this day")),
                 qPrintable(status->text()));
        // 25 is beyond the hours of a day, and in the next entry 61 is beyond the minutes of an
        // hour. Each message quotes the text as it was typed.
        enter(0, QStringLiteral("2500"));
        QVERIFY(status->text().contains(QStringLiteral("\"25:00\" is not a time")));
        enter(0, QStringLiteral("0861"));
        QVERIFY(status->text().contains(QStringLiteral("\"08:61\" is not a time")));
        // After three entries that could not be applied the row still holds 08:00-12:00.
        QVERIFY(shifts() == QVector<Shift>({{32, 48}}));
        // Midnight typed either way ends the day and reads 24:00.
        enter(0, QStringLiteral("1700"));
        enter(1, QStringLiteral("0000"));
        // 17:00 is slot 68. A midnight end becomes 96, the slot after the day's last one, and not
        // 0, which would lie before the start.
        QVERIFY(shifts() == QVector<Shift>({{68, 96}}));
        QCOMPARE(fields(), QStringLiteral("17:00|24:00|:|:"));
        QVERIFY(status->text().isEmpty());
        QVERIFY(w->cmdSave_Click());
        // The day is stored with its end as 00:00, while the field on the tab reads 24:00.
        if (day)
            QCOMPARE(dayText(*s.db, QStringLiteral("001")), QStringLiteral("17:00 00:00 - -"));
        else
            QCOMPARE(s.db->scalar(QStringLiteral("SELECT MonIn1 FROM ScheduleTemplate WHERE "
                                                 "TempName = 'Day'"))
                         .toString()
                         .right(8),
                     QStringLiteral("17:00:00"));
    }

    // Picking a template moves nothing on the tab; long names show whole where the lists are
    // too narrow; after a deletion no day is chosen.
    void templateTabStaysStill()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch);
        const QString longName = QStringLiteral("Weekend cleaning crew, late rota");
        // Added before the window opens, so that its lists already contain the long name.
        QVERIFY(addTemplate(*s.db, longName, t(9, 0), t(13, 0)) > 0);
        frmSchedule* w = s.open();
        QVERIFY(w);
        // Positions are settled once the window is on the screen, so the places noted before that
        // could differ for no reason of the test's.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QListWidget* list = part<QListWidget>(w, "lstSchedules");
        QListWidget* days = part<QListWidget>(w, "lstDays");
        QWidget* const still[] = {list, days, part<QWidget>(w, "picTemplate"),
                                  part<QWidget>(w, "mebTFrom1"), part<QWidget>(w, "hscHrs")};
        // Places are taken relative to the window and not to the direct parent, so a container
        // that moves with its contents is noticed too.
        QVector<QRect> before;
        for (QWidget* x : still)
            before << QRect(x->mapTo(w, QPoint()), x->size());
        const auto found = list->findItems(longName, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first()->toolTip(), longName);
        // An item view receives the mouse on its viewport, and visualItemRect gives the item's
        // place in the same coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(found.first()).center());
        QCOMPARE(w->templateEditor().name, longName);
        // The name field appears when a template is picked, and it could push its neighbours
        // aside. Events are then processed so that a pending layout is done before the places are
        // compared.
        QTRY_VERIFY(part<QWidget>(w, "txtTempName")->isVisible());
        QApplication::processEvents();
        for (int i = 0; i < int(std::size(still)); ++i)
            QCOMPARE(QRect(still[i]->mapTo(w, QPoint()), still[i]->size()), before[i]);
        // The row's template list opens wide enough for the whole name.
        part<QTabWidget>(w, "tabSchedule")->setCurrentIndex(frmSchedule::TabReports);
        QComboBox* filter = part<QComboBox>(w, "cboSchedules");
        const int at = filter->findText(longName);
        QVERIFY(at > 0);
        QCOMPARE(filter->itemData(at, Qt::ToolTipRole).toString(), longName);
        // The open list has to be wider than the text alone, because the entry also needs room
        // around it.
        QVERIFY(filter->view()->minimumWidth() >
                filter->view()->fontMetrics().horizontalAdvance(longName));
        part<QTabWidget>(w, "tabSchedule")->setCurrentIndex(frmSchedule::TabTemplates);
        // The template is chosen again because leaving the tab gave up the earlier choice.
        list->setCurrentItem(list->findItems(longName, Qt::MatchExactly).first());
        emit list->itemClicked(list->currentItem());
        days->setCurrentRow(2);
        QVERIFY(part<QLineEdit>(w, "mebTFrom1")->isEnabled());
        // Confirms the question that the Delete button asks.
        s.script.answer(kAnswerFirst);
        part<QPushButton>(w, "cmdDelete")->click();
        QCOMPARE(w->templateEditor().mode, TemplateMode::None);
        // The seven days stay listed but none is chosen, and with no template behind them the time
        // fields are closed.
        QCOMPARE(days->currentRow(), -1);
        QCOMPARE(days->count(), 7);
        QVERIFY(!part<QLineEdit>(w, "mebTFrom1")->isEnabled());
    }

    // The 12-hour format shows fields and captions as the clock reads, and a typed
    // "12:00 AM" ends a shift at midnight.
    void twelveHourFields()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch);
        frmSchedule* w = s.open();
        QVERIFY(w);
        const auto day = part<QListWidget>(w, "lstSchedules")
                             ->findItems(QStringLiteral("Day"), Qt::MatchExactly);
        QCOMPARE(day.size(), 1);
        part<QListWidget>(w, "lstSchedules")->setCurrentItem(day.first());
        emit part<QListWidget>(w, "lstSchedules")
            ->itemClicked(part<QListWidget>(w, "lstSchedules")->currentItem());
        QCOMPARE(w->templateEditor().name, QStringLiteral("Day"));
        part<QListWidget>(w, "lstDays")->setCurrentRow(1);
        // The fields start in 24-hour form. Clearing chkHours rewrites the same shift, so 16:00
        // becomes 04:00 PM with no change to the grid.
        QCOMPARE(part<QLineEdit>(w, "mebTFrom1")->text(), QStringLiteral("08:00"));
        part<QCheckBox>(w, "chkHours")->setChecked(false);
        QCOMPARE(part<QLineEdit>(w, "mebTFrom1")->text(), QStringLiteral("08:00 AM"));
        QCOMPARE(part<QLineEdit>(w, "mebTTo1")->text(), QStringLiteral("04:00 PM"));
        // Scrolls the hours until 11 is the first one shown. The captions then pass noon from
        // 12:00 to 1:00.
        part<QScrollBar>(w, "hscHrs")->setValue(11);
        QCOMPARE(part<HourCaptions>(w, "fraTCol")->shownTexts().mid(0, 3),
                 (QStringList{QStringLiteral("11:00"), QStringLiteral("12:00"),
                              QStringLiteral("1:00")}));
        type(part<QLineEdit>(w, "mebTTo1"), QStringLiteral("1200AM"));
        emit part<QLineEdit>(w, "mebTTo1")->editingFinished();
        // Read as a start, 12:00 AM would be slot 0. As the end of a shift it is 96, so 08:00 to
        // midnight is {32, 96}.
        QVERIFY(shiftsInRow(w->templateEditor().matrix, 1) == QVector<Shift>({Shift{32, 96}}));
        QCOMPARE(w->templateEditor().state, Changed);
        // Half-typed text is no time: the row stays as it was.
        type(part<QLineEdit>(w, "mebTFrom1"), QStringLiteral("09"));
        emit part<QLineEdit>(w, "mebTFrom1")->editingFinished();
        QVERIFY(shiftsInRow(w->templateEditor().matrix, 1) == QVector<Shift>({Shift{32, 96}}));
    }

    // Enter in a time field applies it and moves on through the four fields to the list.
    void enterWalksTheTimeFields_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("template") << int(frmSchedule::TabTemplates);
        QTest::newRow("day") << int(frmSchedule::TabDay);
    }
    void enterWalksTheTimeFields()
    {
        QFETCH(int, tab);
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch);
        frmSchedule* w = tab == frmSchedule::TabDay ? s.openOnDay() : s.open();
        QVERIFY(w);
        // hasFocus() is true only in the active window, so the focus checks below would fail
        // before this point.
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Each branch fills these four in the order in which Enter is to visit them, and sets the
        // list that comes after the last field.
        QLineEdit* fields[4];
        QWidget* list = nullptr;
        const QuarterMatrix* m = nullptr;
        if (tab == frmSchedule::TabTemplates) {
            const auto found = part<QListWidget>(w, "lstSchedules")
                                   ->findItems(QStringLiteral("Day"), Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            part<QListWidget>(w, "lstSchedules")->setCurrentItem(found[0]);
            emit part<QListWidget>(w, "lstSchedules")
                ->itemClicked(part<QListWidget>(w, "lstSchedules")->currentItem());
            part<QListWidget>(w, "lstDays")->setCurrentRow(1);
            QLineEdit* const f[] = {part<QLineEdit>(w, "mebTFrom1"), part<QLineEdit>(w, "mebTTo1"),
                                    part<QLineEdit>(w, "mebTFrom2"), part<QLineEdit>(w, "mebTTo2")};
            std::copy(std::begin(f), std::end(f), fields);
            list = part<QListWidget>(w, "lstDays");
            m = &w->templateEditor().matrix;
        } else {
            part<QListWidget>(w, "lstNames")->setCurrentRow(1);
            QLineEdit* const f[] = {part<QLineEdit>(w, "mebFrom1"), part<QLineEdit>(w, "mebTo1"),
                                    part<QLineEdit>(w, "mebFrom2"), part<QLineEdit>(w, "mebTo2")};
            std::copy(std::begin(f), std::end(f), fields);
            list = part<QListWidget>(w, "lstNames");
            // A pointer to the live matrix, so the check after the first Return sees the change.
            m = &w->dayView().matrix;
        }
        fields[0]->setFocus();
        type(fields[0], QStringLiteral("1000"));
        QTest::keyClick(fields[0], Qt::Key_Return);
        QVERIFY(fields[1]->hasFocus());
        // 10:00 is slot 40. The end stays at 16:00, slot 64, so Return applied the start before
        // the focus moved on.
        QVERIFY(shiftsInRow(*m, 1) == QVector<Shift>({Shift{40, 64}}));
        // The Enter key of the number pad counts the same as Return.
        QTest::keyClick(fields[1], Qt::Key_Enter);
        QVERIFY(fields[2]->hasFocus());
        // The second pair is empty, and walking through it neither stops the user nor adds a
        // shift.
        QTest::keyClick(fields[2], Qt::Key_Return);
        QVERIFY(fields[3]->hasFocus());
        QTest::keyClick(fields[3], Qt::Key_Return);
        QVERIFY(list->hasFocus());
        QCOMPARE(part<QPushButton>(w, "cmdSave")->isEnabled(), true);
    }

    // Leaving a tab with unsaved edits: Yes stores, No discards, a failed store keeps the
    // user on the tab with the edits.
    void tabChangePrompts_data()
    {
        // from is the tab that is edited and left, refuse makes the database turn the save down,
        // and the last three columns are the tab, the edit state and the number of stored rows
        // expected afterwards.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<int>("tabAfter");
        QTest::addColumn<int>("stateAfter");
        QTest::addColumn<int>("stored");
        QTest::newRow("template, Yes") << 0 << int(kAnswerFirst) << false << 1 << int(Saved) << 1;
        QTest::newRow("template, No")
            << 0 << int(kAnswerSecond) << false << 1 << int(Unchanged) << 0;
        QTest::newRow("template, failed")
            << 0 << int(kAnswerFirst) << true << 0 << int(Changed) << 0;
        QTest::newRow("day, Yes") << 1 << int(kAnswerFirst) << false << 4 << int(Saved) << 1;
        QTest::newRow("day, No") << 1 << int(kAnswerSecond) << false << 4 << int(Unchanged) << 0;
        QTest::newRow("day, failed") << 1 << int(kAnswerFirst) << true << 1 << int(Changed) << 0;
    }
    void tabChangePrompts()
    {
        QFETCH(int, from);
        QFETCH(int, answer);
        QFETCH(bool, refuse);
        QFETCH(int, tabAfter);
        QFETCH(int, stateAfter);
        QFETCH(int, stored);
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch);
        // The trigger aborts the very statement that the save needs: an update for an existing
        // template, an insert for a day. The scene has written its own rows by then, so they are
        // not affected.
        if (refuse)
            QVERIFY(s.db->execute(
                QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %2 BEGIN SELECT RAISE(ABORT, "
                               "'refused'); END")
                    .arg(from)
                    .arg(from == 0 ? QStringLiteral("UPDATE ON ScheduleTemplate")
                                   : QStringLiteral("INSERT ON UserSchedule"))));
        frmSchedule* w = s.open();
        QVERIFY(w);
        // The scene's templates have no Tuesday shift, so a filled TueIn1 can come only from the
        // template edit below. Both counts start at 0.
        auto storedRows = [&] {
            return from == 0 ? s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM ScheduleTemplate "
                                                           "WHERE TueIn1 IS NOT NULL"))
                                   .toInt()
                             : s.userSchedules();
        };
        if (from == 0) {
            part<QListWidget>(w, "lstSchedules")->setCurrentRow(0);
            emit part<QListWidget>(w, "lstSchedules")
                ->itemClicked(part<QListWidget>(w, "lstSchedules")->currentItem());
            QCOMPARE(w->templateEditor().mode, TemplateMode::Editing);
            // Row 2 is Tuesday, and slots 40 to 43 are 10:00 to 11:00.
            drag(part<ScheduleGrid>(w, "picTemplate"), 2, 40, 43);
        } else {
            part<QTabWidget>(w, "tabSchedule")->setCurrentIndex(1);
            // On the Day tab row 2 is an employee who works 08:00-16:00, so the same drag falls
            // inside that shift and changes it.
            drag(part<ScheduleGrid>(w, "picTable"), 2, 40, 43);
        }
        QVERIFY(part<QPushButton>(w, "cmdSave")->isEnabled());
        // The question is asked while the tab is changing, so its answer has to be waiting
        // already.
        s.script.answer(MessageAnswer(answer));
        part<QTabWidget>(w, "tabSchedule")->setCurrentIndex(from == 0 ? 1 : 4);
        QCOMPARE(s.script.shown.first().text,
                 from == 0 ? QStringLiteral("Do you want to save the current template?")
                           : QStringLiteral("Do you want to save the current schedules?"));
        QCOMPARE(s.script.shown.first().title, QStringLiteral("Warning"));
        QCOMPARE(s.script.shown.size(), refuse ? 2 : 1); // the store says why it failed
        // After a failed save the window goes back to the tab that was left, where the edits still
        // are.
        QCOMPARE(part<QTabWidget>(w, "tabSchedule")->currentIndex(), tabAfter);
        QCOMPARE(int(from == 0 ? w->templateEditor().state : w->dayView().state), stateAfter);
        QCOMPARE(storedRows(), stored);
        if (from == 1 && answer == kAnswerSecond) {
            // The drag had altered this row, so 08:00-16:00, slots 32 to 64, shows that No brought
            // the stored state back.
            const QVector<Shift> stored{Shift{32, 64}}; // read again: the template's day
            QVERIFY(shiftsInRow(w->dayView().matrix, 2) == stored);
        }
        if (from == 0 && !refuse) {
            // Coming back to the template tab starts with nothing chosen, even after a successful
            // save.
            part<QTabWidget>(w, "tabSchedule")->setCurrentIndex(0);
            QCOMPARE(w->templateEditor().mode, TemplateMode::None);
            QCOMPARE(part<QListWidget>(w, "lstSchedules")->currentRow(), -1);
        }
    }

    // Closing with a failed save keeps the window and the edits; No then closes.
    void closeWithFailedSaveStays()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch);
        QVERIFY(s.db->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON UserSchedule "
                                             "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        frmSchedule* w = s.openOnDay();
        QVERIFY(w);
        drag(part<ScheduleGrid>(w, "picTable"), 0, 4, 8);
        // Yes starts a save that the trigger refuses, so Exit must not close the window.
        s.script.answer(kAnswerFirst);
        part<QPushButton>(w, "cmdExit")->click();
        QVERIFY(w->isVisible());
        QCOMPARE(w->dayView().state, Changed);
        // No gives up the edits, so nothing has to be stored and the window can close.
        s.script.answer(kAnswerSecond);
        w->close();
        QVERIFY(!w->isVisible());
        QCOMPARE(s.userSchedules(), 0);
    }

    void cancelEmptiesTheView()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch);
        frmSchedule* w = s.openOnDay();
        QVERIFY(w);
        drag(part<ScheduleGrid>(w, "picTable"), 0, 4, 8);
        // Cancel drops the edits without asking and empties the date as well. Closing afterwards
        // finds nothing unsaved, so no message appears at either step.
        part<QPushButton>(w, "cmdCancel")->click();
        QCOMPARE(w->dayView().state, Unchanged);
        QVERIFY(!w->dayLoaded());
        QVERIFY(part<QLineEdit>(w, "txtDate")->text().isEmpty());
        w->close();
        QVERIFY(s.script.shown.isEmpty());
        QCOMPARE(s.userSchedules(), 0);
    }

    // Three employees get "Day Shift" for odd weeks at once; the lists show the assignment by
    // identifier, so "Day Shift" is not shown as "Day".
    void employeesAssignment()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch);
        frmSchedule* w = s.open();
        QVERIFY(w);
        part<QTabWidget>(w, "tabSchedule")->setCurrentIndex(frmSchedule::TabEmployees);
        QCOMPARE(part<QListWidget>(w, "lstENames")->count(), 25);
        QVERIFY(!part<QComboBox>(w, "cboOddWeek")->isEnabled());
        // Employees 2 and 3 are on "Day" and 21 is on no template. The selection has no common
        // value, so the box for odd weeks is empty.
        for (int i : {2, 3, 21})
            part<QListWidget>(w, "lstENames")->item(i)->setSelected(true);
        // Moves the current row to 21 with Select, which adds to the selection. The plain form of
        // the call would drop 2 and 3.
        part<QListWidget>(w, "lstENames")->setCurrentRow(21, QItemSelectionModel::Select);
        QVERIFY(part<QComboBox>(w, "cboOddWeek")->isEnabled());
        QCOMPARE(part<QComboBox>(w, "cboOddWeek")->currentText(), QString());
        const int pick = part<QComboBox>(w, "cboOddWeek")->findText(QStringLiteral("Day Shift"));
        part<QComboBox>(w, "cboOddWeek")->setCurrentIndex(pick);
        // Setting the index from code does not emit activated, which stands for a user's pick and
        // is what makes the window write.
        emit part<QComboBox>(w, "cboOddWeek")->activated(pick);
        // Reads the odd-week template straight from the database. An employee without one has NULL
        // there, which toInt() turns into 0.
        auto week1 = [&](const char* id) {
            return s.db
                ->scalar(QStringLiteral("SELECT SchTempIdWeek1 FROM UserInfo WHERE UserId = ?"),
                         {QString::fromLatin1(id)})
                .toInt();
        };
        for (const char* id : {"002", "003", "021"})
            QCOMPARE(week1(id), s.dayShift);
        // The neighbours of the selected employees keep what they had: 1 and 4 their template, and
        // 20 none.
        QCOMPARE(week1("001"), s.day);
        QCOMPARE(week1("004"), s.day);
        QCOMPARE(week1("020"), 0);
        QCOMPARE(part<QComboBox>(w, "cboOddWeek")->currentText(), QStringLiteral("Day Shift"));
        // The pick for odd weeks did not carry over to the even ones.
        QCOMPARE(part<QComboBox>(w, "cboEvenWeek")->currentText(), QString());
        // Picks the program makes do not write.
        part<QListWidget>(w, "lstENames")->clearSelection();
        // Selecting an employee makes the program fill the box with "Day". The stored value is
        // read afterwards and is the same as before.
        part<QListWidget>(w, "lstENames")->item(5)->setSelected(true);
        part<QListWidget>(w, "lstENames")->setCurrentRow(5, QItemSelectionModel::Select);
        QCOMPARE(part<QComboBox>(w, "cboOddWeek")->currentText(), QStringLiteral("Day"));
        QCOMPARE(week1("005"), s.day);
    }

    // The window comes back at the size, place and tab it was closed with; stored values
    // that make no sense fall back to the defaults.
    void settingsRoundTrip()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch);
        frmSchedule* w = s.open();
        QVERIFY(w);
        // A size different from the one the window opened with, so that a stored size can be told
        // from a default.
        w->resize(w->width() + 40, w->height() + 30);
        part<QTabWidget>(w, "tabSchedule")->setCurrentIndex(frmSchedule::TabEmployees);
        const QSize size = w->size();
        w->close();
        QCOMPARE(
            Settings::read(kApp, QStringLiteral("TAB SELECTED"), QStringLiteral("Scheduler_Tab")),
            QStringLiteral("4"));
        // The second window reads the settings while it is being constructed, so it is compared
        // without being shown. One pixel either way is allowed in its size.
        frmSchedule again(*s.db);
        QCOMPARE(part<QTabWidget>(&again, "tabSchedule")->currentIndex(), 4);
        QVERIFY(qAbs(again.width() - size.width()) <= 1);
        QVERIFY(qAbs(again.height() - size.height()) <= 1);
    }

    void badStoredSettings_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("height");
        // The tabs are numbered from 0 to 4, so 7 and -1 are out of range and "x" is no number.
        // Each row also pairs its tab with a height that cannot be used.
        QTest::newRow("beyond the tabs") << "7"
                                         << "0";
        QTest::newRow("negative") << "-1"
                                  << "-300";
        QTest::newRow("text") << "x"
                              << "abc";
    }
    void badStoredSettings()
    {
        QFETCH(QString, tab);
        QFETCH(QString, height);
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch);
        // Both values are written before the window is constructed, since that is when it reads
        // them.
        Settings::write(kApp, QStringLiteral("TAB SELECTED"), QStringLiteral("Scheduler_Tab"), tab);
        Settings::write(kApp, QStringLiteral("Window Position"), QStringLiteral("Scheduler_Height"),
                        height);
        frmSchedule w(*s.db);
        QCOMPARE(part<QTabWidget>(&w, "tabSchedule")->currentIndex(), 0);
        // A height that makes no sense may not leave the window smaller than its contents need.
        QVERIFY(w.height() >= w.minimumSizeHint().height());
    }

    void emptyEmployeeListOpens()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch);
        // The employees are removed before the window opens, so it starts with an empty list.
        QVERIFY(s.db->execute(QStringLiteral("DELETE FROM UserInfo")));
        frmSchedule* w = s.openOnDay();
        QVERIFY(w);
        // A valid date alone does not load a day: with nobody to show there is no row to edit, and
        // the drag below changes nothing.
        QVERIFY(!w->dayLoaded());
        drag(part<ScheduleGrid>(w, "picTable"), 0, 4, 8);
        QCOMPARE(w->dayView().state, Unchanged);
        part<QTabWidget>(w, "tabSchedule")->setCurrentIndex(frmSchedule::TabEmployees);
        QCOMPARE(part<QListWidget>(w, "lstENames")->count(), 0);
        QVERIFY(!part<QComboBox>(w, "cboOddWeek")->isEnabled());
    }

    void tooManyEmployees()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch);
        // The query counts from 100 to 575, which is 476 employees. With the scene's 25 that makes
        // 501, and the new identifiers do not meet "000" to "024".
        QVERIFY(s.db->execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 575) "
            "INSERT INTO UserInfo (UserId, Name) SELECT i, 'X' || i FROM n")));
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM UserInfo")).toInt(), 501);
        // Constructed directly and not through the Scene, because this window is expected to
        // refuse to open.
        frmSchedule w(*s.db);
        QVERIFY(w.refused());
        w.show();
        // The window does not close inside show() for certain, so the test waits for it to go.
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(s.script.texts(),
                 QStringList{QStringLiteral("Too many employees in the database.")});
        QCOMPARE(s.script.shown.first().title, QStringLiteral("Error"));
    }

private:
    // Picks a template in the filter as a user would: the index is set first, then activated is
    // emitted, because setting it from code does not emit that signal. An unknown name gives false
    // and leaves the filter as it was.
    static bool bSelectComboIndex(frmSchedule* w, const QString& name)
    {
        const int i = part<QComboBox>(w, "cboSchedules")->findText(name);
        if (i < 0)
            return false;
        part<QComboBox>(w, "cboSchedules")->setCurrentIndex(i);
        emit part<QComboBox>(w, "cboSchedules")->activated(i);
        return true;
    }
};

// The moc output included below needs the complete class, which is declared in this source file,
// so it stays after it.
ZEL_TEST_MAIN_UI(TestSchedWindow)
#include "tst_schedwindow.moc"
