// The scheduler's week tab over a scratch database: typed cells checked, rounded and ordered,
// every kind of edit stored, the editor walking the table, and the week stored by the
// override rules where the station reads it.
#include "SchedulerFixture.h"
#include "TestMain.h"
#include "WeekTab.h"
#include "frmPlanWeeks.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

using schedfix::dayText;
using schedfix::resetWindowSettings;
using schedfix::t;

// Ten employees "000".."009" on "Day" (Monday 08:00-16:00 in both weeks); the clock stands on
// Monday 12 January 2026, so the week tab opens on Sunday 11 January.
struct Scene : schedfix::SceneBase
{
    // Each employee gets the same template, so a cell that differs from Monday 08:00-16:00 can
    // only come from the test's own edit or insert. The "00%1" pattern gives three-character ids
    // only while i stays below 10.
    explicit Scene(const ScratchDatabase& scratch) : SceneBase(scratch)
    {
        const int day = schedfix::addTemplate(*db, QStringLiteral("Day"), t(8, 0), t(16, 0));
        for (int i = 0; i < 10; ++i)
            schedfix::addEmployee(*db, QStringLiteral("00%1").arg(i),
                                  QStringLiteral("Emp %1").arg(i), day);
    }
    // Returns null when the window fails to show, so callers check the result before using it. The
    // window has to be up before the tab is switched, and the week tab is then looked up by its
    // object name.
    WeekTab* open()
    {
        if (!show(true))
            return nullptr;
        part<QTabWidget>(w, "tabSchedule")->setCurrentIndex(frmSchedule::TabWeek);
        return part<WeekTab>(w, "tabWeek");
    }
    // Counts the employee's rows over all weeks, not only the week on screen. Zero means no
    // override is stored and the template alone decides the hours.
    int overrides(const QString& id)
    {
        return db
            ->scalar(QStringLiteral("SELECT COUNT(*) FROM UserSchedule WHERE UserId = ?"), {id})
            .toInt();
    }
};

// Types into the cell editor from its first position, as a user does after a click.
void typeCell(WeekTab* tab, int row, int column, const QString& digits,
              Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Moving to another cell commits the previous one, so consecutive calls for different cells
    // also store the earlier entries. The entry typed here stays uncommitted until the caller
    // leaves the cell, saves, or presses a key that moves on.
    tab->openEditor(row, column);
    // The old text is deleted first, so an empty digits string leaves the cell cleared. The digits
    // carry no separators: "10001400" ends up as "10:00 - 14:00" in the editor.
    tab->mebPicHour->selectAll();
    QTest::keyClick(tab->mebPicHour, Qt::Key_Delete);
    tab->mebPicHour->setCursorPosition(0);
    for (const QChar c : digits)
        QTest::keyClick(tab->mebPicHour, c.toLatin1(), mods);
}

// Runs work on the copy or template dialog once it is open, then leaves it as work did.
void onPlanDialog(QWidget* owner, const std::function<void(frmPlanWeeks*)>& work)
{
    QTimer::singleShot(0, owner, [owner, work] {
        auto* dlg = owner->findChild<frmPlanWeeks*>();
        QVERIFY(dlg);
        work(dlg);
        if (dlg->isVisible())
            dlg->reject();
    });
}

} // namespace

class TestWeekTab : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { resetWindowSettings(); }

    // One day's two cells after an entry is typed into one of them and committed.
    void committedCell_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("refused");
        const QString morning = QStringLiteral("08001200");
        QTest::newRow("lone second shift moves to first")
            << QString() << 1 << morning << "08:00 - 12:00" << QString() << false;
        QTest::newRow("overlap is refused, never merged") << morning << 1 << "11001400"
                                                          << "08:00 - 12:00"
                                                          << "11:00 - 14:00" << true;
        QTest::newRow("earlier shift swaps") << morning << 1 << "06000700"
                                             << "06:00 - 07:00"
                                             << "08:00 - 12:00" << false;
        QTest::newRow("later shift stays second") << morning << 1 << "13001700"
                                                  << "08:00 - 12:00"
                                                  << "13:00 - 17:00" << false;
        QTest::newRow("ends at midnight") << QString() << 0 << "16002400"
                                          << "16:00 - 24:00" << QString() << false;
        QTest::newRow("00:00 as an end reads 24:00") << QString() << 0 << "16000000"
                                                     << "16:00 - 24:00" << QString() << false;
        QTest::newRow("night shift is explained")
            << QString() << 0 << "22000600" << QString() << QString() << true;
        QTest::newRow("rounded to quarters") << QString() << 0 << "08071253"
                                             << "08:00 - 13:00" << QString() << false;
        QTest::newRow("reversed is emptied")
            << morning << 0 << "17000800" << QString() << QString() << true;
        QTest::newRow("bad minutes are emptied")
            << QString() << 0 << "08701200" << QString() << QString() << true;
        QTest::newRow("half typed is emptied")
            << QString() << 0 << "0800" << QString() << QString() << true;
        QTest::newRow("cleared cell") << morning << 0 << "" << QString() << QString() << false;
    }
    void committedCell()
    {
        QFETCH(QString, before);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, refused);
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch);
        WeekTab* tab = s.open();
        QVERIFY(tab);
        QVERIFY(tab->loaded());
        QCOMPARE(tab->view().cells.cell(3, 2), QStringLiteral("08:00 - 16:00"));
        // Tuesday of employee 3, empty in the template.
        if (!before.isEmpty())
            typeCell(tab, 3, 4, before);
        typeCell(tab, 3, 4 + column, typed);
        tab->openEditor(0, 0); // leaving the cell commits it
        QCOMPARE(tab->view().cells.cell(3, 4), first);
        QCOMPARE(tab->view().cells.cell(3, 5), second);
        QCOMPARE(!tab->lblWeekStatus->text().isEmpty(), refused);
        const bool changed = !first.isEmpty() || !before.isEmpty();
        QCOMPARE(bool(tab->view().changed[3]), changed);
        QCOMPARE(tab->view().changed[2], char(0));
        QCOMPARE(part<QPushButton>(s.w, "cmdSave")->isEnabled(), changed || refused);
    }

    // Times typed on the keypad or pasted are stored by Save like any other edit, with the
    // editor still open on the cell.
    void everyEditIsSaved_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("paste");
        for (const QString& e : ScratchDatabase::engines()) {
            QTest::newRow(qPrintable(e + QStringLiteral(" keypad"))) << e << false;
            QTest::newRow(qPrintable(e + QStringLiteral(" paste"))) << e << true;
        }
    }
    void everyEditIsSaved()
    {
        QFETCH(QString, engine);
        QFETCH(bool, paste);
        ScratchDatabase scratch(engine);
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch);
        WeekTab* tab = s.open();
        QVERIFY(tab);
        if (paste) {
            // Column 6 is Wednesday's first shift, which the template leaves empty.
            tab->openEditor(1, 6);
            QGuiApplication::clipboard()->setText(QStringLiteral("10:00 - 14:00"));
            tab->mebPicHour->selectAll();
            tab->mebPicHour->paste();
        } else {
            typeCell(tab, 1, 6, QStringLiteral("10001400"), Qt::KeypadModifier);
        }
        QCOMPARE(tab->mebPicHour->text(), QStringLiteral("10:00 - 14:00"));
        // The editor has not been left yet, so typing or pasting alone must enable Save. The save
        // is then called directly, without a click that could move the focus, and has to take in
        // the open entry itself.
        QVERIFY(part<QPushButton>(s.w, "cmdSave")->isEnabled());
        QVERIFY(s.w->cmdSave_Click());
        QCOMPARE(tab->view().state, Saved);
        const DateTime wednesday = workplace::monday(0, 0).addDays(2);
        QCOMPARE(dayText(*s.db, "001", wednesday), QStringLiteral("10:00 14:00 - -"));
        // Monday was not edited and must still read as the template's hours next to the new
        // override.
        QCOMPARE(dayText(*s.db, "001", workplace::monday(0, 0)), QStringLiteral("08:00 16:00 - -"));
        QCOMPARE(s.overrides("001"), 1);
        // The total over the whole table shows that saving wrote nothing for the nine employees
        // who were not edited.
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM UserSchedule")).toInt(), 1);
    }

    // Enter and Tab walk right, wrap to the next row and back to the first, and scroll so the
    // editor stays in view.
    void editorWalksTheTable_data()
    {
        // "days" and "names" are the scroll positions before the key, "toDays" and "toNames" those
        // expected after it.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("names");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("toRow");
        QTest::addColumn<int>("toColumn");
        QTest::addColumn<int>("toDays");
        QTest::addColumn<int>("toNames");
        QTest::newRow("right") << 0 << 2 << 0 << 0 << int(Qt::Key_Tab) << 0 << 3 << 0 << 0;
        // Three days fit in view. At position 0 they are Sunday to Tuesday, columns 0 to 5, so
        // stepping to column 6 on Wednesday scrolls by one day.
        QTest::newRow("past the visible days")
            << 0 << 5 << 0 << 0 << int(Qt::Key_Return) << 0 << 6 << 1 << 0;
        QTest::newRow("last day scrolls no further")
            << 0 << 12 << 4 << 0 << int(Qt::Key_Enter) << 0 << 13 << 4 << 0;
        QTest::newRow("next row, days back to Sunday")
            << 2 << 13 << 4 << 0 << int(Qt::Key_Tab) << 3 << 0 << 0 << 0;
        QTest::newRow("next row at the bottom scrolls")
            << 6 << 13 << 4 << 0 << int(Qt::Key_Return) << 7 << 0 << 0 << 1;
        QTest::newRow("last cell wraps to the first")
            << 9 << 13 << 4 << 2 << int(Qt::Key_Return) << 0 << 0 << 0 << 0;
    }
    void editorWalksTheTable()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, days);
        QFETCH(int, names);
        QFETCH(int, key);
        QFETCH(int, toRow);
        QFETCH(int, toColumn);
        QFETCH(int, toDays);
        QFETCH(int, toNames);
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch);
        WeekTab* tab = s.open();
        QVERIFY(tab);
        // A scroll bar clamps setValue to its range, so a smaller maximum would quietly change the
        // starting positions given in the data rows.
        QCOMPARE(tab->vscWeekNames->maximum(), 2);
        tab->hscWeekHours->setValue(days);
        tab->vscWeekNames->setValue(names);
        // An odd column is a day's second shift, and a lone second shift moves to the first when
        // committed. The check below therefore reads column - column % 2: an entry typed in 13 is
        // found in 12.
        typeCell(tab, row, column, QStringLiteral("09001100"));
        QTest::keyClick(tab->mebPicHour, Qt::Key(key));
        QCOMPARE(tab->editRow(), toRow);
        QCOMPARE(tab->editColumn(), toColumn);
        QCOMPARE(tab->hscWeekHours->value(), toDays);
        QCOMPARE(tab->vscWeekNames->value(), toNames);
        QVERIFY(tab->mebPicHour->hasFocus());
        // Comparing positions shows that the editor widget itself moved to the target cell, not
        // just the row and column it reports.
        QCOMPARE(tab->mebPicHour->pos(), tab->picWeekTable->cellRect(toRow, toColumn).topLeft());
        // The cell left was committed on the way.
        QVERIFY(
            tab->view().cells.cell(row, column - column % 2).startsWith(QStringLiteral("09:00")));
        QCOMPARE(tab->view().changed[std::size_t(row)], char(1));
    }

    // Both shifts of a day retyped one after the other keep the break between them; a pair
    // that overlaps when the day is left is refused on the message line and by Save; a day
    // whose first shift is emptied reloads as it was shown.
    void typedDaysAreStoredAsShown_data() { addEngineRows(); }
    void typedDaysAreStoredAsShown()
    {
        ZEL_SCRATCH(scratch);
        Scene s(scratch);
        WeekTab* tab = s.open();
        QVERIFY(tab);
        const DateTime monday = workplace::monday(0, 0);
        typeCell(tab, 1, 2, QStringLiteral("06001000"));
        typeCell(tab, 1, 3, QStringLiteral("10301430"));
        QVERIFY(s.w->cmdSave_Click());
        // The walkthrough: 08:00-12:00 typed over the first overlaps 10:30-14:30 only until
        // the second is typed too.
        typeCell(tab, 1, 2, QStringLiteral("08001200"));
        typeCell(tab, 1, 3, QStringLiteral("12301630"));
        tab->openEditor(5, 0);
        QVERIFY2(tab->lblWeekStatus->text().isEmpty(), qPrintable(tab->lblWeekStatus->text()));
        QCOMPARE(tab->view().cells.cell(1, 2), QStringLiteral("08:00 - 12:00"));
        QCOMPARE(tab->view().cells.cell(1, 3), QStringLiteral("12:30 - 16:30"));
        // Employee 2: an overlap stays as typed, is named on the message line and not stored.
        typeCell(tab, 2, 4, QStringLiteral("08001200"));
        typeCell(tab, 2, 5, QStringLiteral("10001400"));
        tab->openEditor(5, 0);
        QVERIFY(tab->lblWeekStatus->text().contains(QStringLiteral("Emp 2, Tuesday")));
        QVERIFY(tab->lblWeekStatus->text().contains(QStringLiteral("overlap")));
        s.script.clear();
        QVERIFY(!s.w->cmdSave_Click());
        QCOMPARE(s.script.shown.size(), 1);
        QVERIFY(s.script.shown.last().text.contains(QStringLiteral("overlap")));
        QCOMPARE(s.overrides("002"), 0);
        QCOMPARE(dayText(*s.db, "001", monday), QStringLiteral("06:00 10:00 10:30 14:30"));
        typeCell(tab, 2, 5, QString()); // emptied: the day can be stored
        tab->openEditor(5, 0);
        QVERIFY(s.w->cmdSave_Click());
        QCOMPARE(dayText(*s.db, "001", monday), QStringLiteral("08:00 12:00 12:30 16:30"));
        QCOMPARE(dayText(*s.db, "002", monday.addDays(1)), QStringLiteral("08:00 12:00 - -"));
        // Employee 1's first Monday shift emptied: the second moves up and is stored first.
        typeCell(tab, 1, 2, QString());
        tab->openEditor(5, 0);
        QCOMPARE(tab->view().cells.cell(1, 2), QStringLiteral("12:30 - 16:30"));
        QCOMPARE(tab->view().cells.cell(1, 3), QString());
        QVERIFY(s.w->cmdSave_Click());
        QCOMPARE(dayText(*s.db, "001", monday), QStringLiteral("12:30 16:30 - -"));
        tab->SetUpWeekTable();
        QCOMPARE(tab->view().cells.cell(1, 2), QStringLiteral("12:30 - 16:30"));
        QCOMPARE(tab->view().cells.cell(1, 3), QString());
    }

    // Saving a week equal to the templates removes the employee's override; a differing week
    // writes one, and the station reads it.
    void weekSaveFollowsTheOverrideRules_data() { addEngineRows(); }
    void weekSaveFollowsTheOverrideRules()
    {
        ZEL_SCRATCH(scratch);
        Scene s(scratch);
        // The override row is keyed by the Sunday that opens the week, here 11 January, while its
        // hours are held per weekday.
        const QString sunday = workplace::monday(0, 0).addDays(-1).toDbString();
        // The row must exist before the tab is opened, because opening reads the week into the
        // table.
        QVERIFY(s.db->execute(QStringLiteral("INSERT INTO UserSchedule (UserId, StartDate, "
                                             "MonIn1, MonOut1) VALUES ('000', ?, ?, ?)"),
                              {sunday, t(9, 0), t(17, 0)}));
        WeekTab* tab = s.open();
        QVERIFY(tab);
        QCOMPARE(tab->view().cells.cell(0, 2), QStringLiteral("09:00 - 17:00"));
        typeCell(tab, 0, 2, QStringLiteral("08001600"));  // the template's own Monday
        // Column 13 is Saturday's second shift, so the entry moves to column 12 on commit, and
        // that is where it is read back.
        typeCell(tab, 4, 13, QStringLiteral("18002400")); // a lone Saturday evening
        QVERIFY(s.w->cmdSave_Click());
        QCOMPARE(s.overrides("000"), 0);
        QCOMPARE(s.overrides("004"), 1);
        const DateTime monday = workplace::monday(0, 0);
        QCOMPARE(dayText(*s.db, "000", monday), QStringLiteral("08:00 16:00 - -"));
        QCOMPARE(dayText(*s.db, "004", monday.addDays(5)), QStringLiteral("18:00 00:00 - -"));
        QCOMPARE(dayText(*s.db, "004", monday), QStringLiteral("08:00 16:00 - -"));
        // The next week is untouched, and the saved one reads back as typed.
        QCOMPARE(dayText(*s.db, "004", monday.addDays(7)), QStringLiteral("08:00 16:00 - -"));
        // Rebuilds the table from the database, so the next checks see stored values instead of
        // the cells left from typing. The end stored as 00:00 is shown here as 24:00.
        tab->SetUpWeekTable();
        QCOMPARE(tab->view().cells.cell(4, 12), QStringLiteral("18:00 - 24:00"));
        QCOMPARE(tab->view().cells.cell(0, 2), QStringLiteral("08:00 - 16:00"));
    }

    // An entry still in the editor is committed before every way out of the week, so the
    // question that follows offers it and Yes stores it.
    void openEditCommittedBeforeLeaving_data()
    {
        QTest::addColumn<QString>("way");
        for (const char* way : {"accelerator", "next week", "tab change", "close"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }
    void openEditCommittedBeforeLeaving()
    {
        QFETCH(QString, way);
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch);
        WeekTab* tab = s.open();
        QVERIFY(tab);
        typeCell(tab, 2, 6, QStringLiteral("10001400"));
        // With the focus still in the editor, nothing has committed the entry yet, so the way out
        // taken below has to do it.
        QVERIFY(tab->mebPicHour->hasFocus());
        // The answer is queued first because the question comes up while the leaving call is still
        // running.
        s.script.answer(kAnswerFirst);
        if (way == QLatin1String("accelerator"))
            QTest::keyClick(s.w->windowHandle(), Qt::Key_S, Qt::AltModifier);
        else if (way == QLatin1String("next week"))
            tab->cmdNextWeek->click();
        else if (way == QLatin1String("tab change"))
            part<QTabWidget>(s.w, "tabSchedule")->setCurrentIndex(frmSchedule::TabEmployees);
        else
            s.w->reject();
        QTRY_COMPARE(s.overrides("002"), 1); // a button's accelerator clicks a moment later
        QCOMPARE(dayText(*s.db, "002", workplace::monday(0, 0).addDays(2)),
                 QStringLiteral("10:00 14:00 - -"));
        // The accelerator saves directly and asks nothing. The other three ways must ask exactly
        // once.
        QCOMPARE(s.script.shown.size(), way == QLatin1String("accelerator") ? 0 : 1);
    }

    // A day button opens the day tab at its date; a bad week date empties the view.
    // Copy Week: a changed week is offered for saving first; the line under the choices counts
    // what changes as they change; copying one employee or every listed one writes the weeks
    // after this one, and the view shows itself as stored.
    void copyWeekFromTheTab_data() { addEngineRows(); }
    void copyWeekFromTheTab()
    {
        ZEL_SCRATCH(scratch);
        Scene s(scratch);
        WeekTab* tab = s.open();
        QVERIFY(tab);
        QVERIFY(QTest::qWaitFor([&] { return tab->loaded(); }));
        const DateTime sunday = tab->view().sunday;
        typeCell(tab, 0, 2, QStringLiteral("09001200")); // Emp 0, Monday
        tab->commitEdit();
        QCOMPARE(tab->view().state, Changed);

        QString preview;
        s.script.answer(kAnswerFirst); // save the week first
        onPlanDialog(tab, [&](frmPlanWeeks* d) {
            QVERIFY(d->optOne->isChecked());
            QVERIFY(d->optOne->text().contains(QStringLiteral("Emp 0")));
            d->spnWeeks->setValue(4);
            preview = d->lblPreview->text();
            d->optAll->setChecked(true); // the others are on their template already
            QCOMPARE(d->lblPreview->text(), preview);
            d->optOne->setChecked(true);
            d->cmdOK->click();
        });
        tab->cmdCopyWeek->click();
        QCOMPARE(s.script.shown.size(), 1);
        QCOMPARE(preview, QStringLiteral("4 weeks of 1 employee change (4 employee weeks in "
                                         "all)."));
        QCOMPARE(tab->view().state, Saved);
        QCOMPARE(s.overrides(QStringLiteral("000")), 5);
        QCOMPARE(dayText(*s.db, QStringLiteral("000"), sunday.addDays(29)),
                 QStringLiteral("09:00 12:00 - -"));
        QCOMPARE(dayText(*s.db, QStringLiteral("000"), sunday.addDays(36)),
                 QStringLiteral("08:00 16:00 - -"));

        // Every employee: nothing changes until the copy reaches a week not yet copied.
        onPlanDialog(tab, [&](frmPlanWeeks* d) {
            d->optAll->setChecked(true);
            d->spnWeeks->setValue(4);
            QVERIFY(d->lblPreview->text().startsWith(QStringLiteral("Nothing changes")));
            QVERIFY(!d->cmdOK->isEnabled());
            d->spnWeeks->setValue(5);
            preview = d->lblPreview->text();
            d->cmdOK->click();
        });
        tab->cmdCopyWeek->click();
        QCOMPARE(preview, QStringLiteral("1 week of 1 employee change (1 employee week in all)."));
        QCOMPARE(s.overrides(QStringLiteral("000")), 6);
        QCOMPARE(s.overrides(QStringLiteral("001")), 0);

        // Cancel writes nothing.
        onPlanDialog(tab, [&](frmPlanWeeks* d) {
            d->spnWeeks->setValue(20);
            d->cmdCancel->click();
        });
        tab->cmdCopyWeek->click();
        QCOMPARE(s.overrides(QStringLiteral("000")), 6);
    }

    // A week of an employee's own is marked on the week tab and the Employees tab; giving the
    // employee another first-week template asks whether to reset those weeks, and Yes does.
    void ownWeeksMarkedAndReset_data() { addEngineRows(); }
    void ownWeeksMarkedAndReset()
    {
        ZEL_SCRATCH(scratch);
        Scene s(scratch);
        const int late = schedfix::addTemplate(*s.db, QStringLiteral("Late"), t(14, 0), t(22, 0));
        WeekTab* tab = s.open();
        QVERIFY(tab);
        QVERIFY(QTest::qWaitFor([&] { return tab->loaded(); }));
        const DateTime sunday = tab->view().sunday;
        typeCell(tab, 0, 2, QStringLiteral("09001200"));
        QVERIFY(s.w->cmdSave_Click());
        tab->SetUpWeekTable();
        QCOMPARE(tab->view().own.size(), std::size_t(10));
        QVERIFY(tab->view().own[0]);
        QVERIFY(!tab->view().own[1]);

        part<QTabWidget>(s.w, "tabSchedule")->setCurrentIndex(frmSchedule::TabEmployees);
        auto* list = part<QListWidget>(s.w, "lstENames");
        QVERIFY(list->item(0)->font().bold());
        QVERIFY(!list->item(1)->font().bold());
        list->setCurrentRow(0);
        QVERIFY(part<QLabel>(s.w, "lblOwnWeeks")->text().contains(DateFormat::shortDate(sunday)));
        // The template of the other week parity does not read this week: no question.
        const bool evenWeek = WeekParity(sunday).even[1];
        auto* other = part<QComboBox>(s.w, evenWeek ? "cboOddWeek" : "cboEvenWeek");
        auto* reading = part<QComboBox>(s.w, evenWeek ? "cboEvenWeek" : "cboOddWeek");
        const int lateIndex = other->findText(QStringLiteral("Late"));
        QVERIFY(lateIndex > 0);
        s.script.clear();
        other->setCurrentIndex(lateIndex);
        emit other->activated(lateIndex);
        QCOMPARE(s.script.shown.size(), 0);
        QCOMPARE(s.overrides(QStringLiteral("000")), 1);
        s.script.answer(kAnswerFirst);
        reading->setCurrentIndex(lateIndex);
        emit reading->activated(lateIndex);
        QCOMPARE(s.script.shown.size(), 1);
        QVERIFY(s.script.shown[0].text.contains(QStringLiteral("Reset those weeks")));
        QCOMPARE(s.overrides(QStringLiteral("000")), 0);
        QCOMPARE(dayText(*s.db, QStringLiteral("000"), sunday.addDays(1)),
                 QStringLiteral("14:00 22:00 - -"));
        QVERIFY(!list->item(0)->font().bold());
        QVERIFY(late > 0);
    }

    // A day button opens the day tab at its date; a bad week date empties the view.
    void dayButtonsAndBadDate()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch);
        WeekTab* tab = s.open();
        QVERIFY(tab);
        const DateTime sunday = workplace::monday(0, 0).addDays(-1);
        QCOMPARE(tab->txtWeekDate->text(), DateFormat::shortDate(sunday));
        // Scrolled by two days, the first visible day is Tuesday, so index 1 is Wednesday, three
        // days after Sunday: 14 January.
        tab->hscWeekHours->setValue(2);
        QCOMPARE(tab->cmdDay[1]->text(), QStringLiteral("Wednesday"));
        QCOMPARE(tab->lblDDate[1]->text(), DateFormat::shortDate(sunday.addDays(3)));
        tab->cmdDay[1]->click();
        QCOMPARE(part<QTabWidget>(s.w, "tabSchedule")->currentIndex(), int(frmSchedule::TabDay));
        QCOMPARE(s.w->dayView().date, sunday.addDays(3));
        QVERIFY(s.w->dayLoaded());

        part<QTabWidget>(s.w, "tabSchedule")->setCurrentIndex(frmSchedule::TabWeek);
        tab->txtWeekDate->setText(QStringLiteral("not a date"));
        // setText clears the modified flag and does not emit editingFinished, so both are supplied
        // by hand to imitate a user's entry.
        tab->txtWeekDate->setModified(true);
        emit tab->txtWeekDate->editingFinished();
        QVERIFY(!tab->loaded());
        QVERIFY(tab->view().sunday.isNoTime());
        QVERIFY(tab->txtWeekDate->text().isEmpty());
        QVERIFY(!tab->mebPicHour->isVisible());
        // With no week loaded there is no cell to edit, so the request is ignored and the edit row
        // stays at -1.
        tab->openEditor(0, 0);
        QCOMPARE(tab->editRow(), -1);
        // Saving an empty view reports success and writes no rows.
        QVERIFY(s.w->cmdSave_Click());
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM UserSchedule")).toInt(), 0);
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc file has to be included after it for the
// test to link.
ZEL_TEST_MAIN_UI(TestWeekTab)
#include "tst_weektab.moc"
