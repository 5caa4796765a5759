// The scheduler's Reports tab in the window over a scratch database: the choices that lock
// each other, the template list below the tabs, the page buttons, what a report reads, and a
// printer that cannot start.
#include "Dialogs.h"
#include "Doubles.h"
#include "RecordingCanvas.h"
#include "ScheduleReportsTab.h"
#include "Settings.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "Workplace.h"
#include "frmSchedule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <memory>

namespace {

// Gives a time of day in the text form the database columns hold, so the inserts below can bind it
// like any other parameter.
QString t(int h, int m)
{
    return DateTime::fromTime(h, m).toDbString();
}

// Blanks the remembered scheduler tab. Settings are written without reference to the scratch
// database, so a tab stored by one test would otherwise still be there for the next.
void resetWindowSettings()
{
    Settings::write(QStringLiteral("Zelmadm"), QStringLiteral("TAB SELECTED"),
                    QStringLiteral("Scheduler_Tab"), {});
}

// "Day" (Monday 08:00-16:00) for employees Emp 00 ... Emp nn-1, "Late" unused; Emp 01 has a
// week of its own, Monday 10:00-12:00, in the week of Monday 12 Jan 2026; "Zed" has nothing.
struct Scene
{
    // The initializers run in declaration order: the clock is fixed at Monday 09:00 before the
    // database is opened, and the window comes later, in open().
    Scene(const ScratchDatabase& scratch, int employees)
        : clock(workplace::monday(9, 0)), db(scratch.open())
    {
        resetWindowSettings();
        db->execute(
            QStringLiteral("INSERT INTO ScheduleTemplate (TempName, MonIn1, MonOut1) "
                           "VALUES (?, ?, ?), (?, ?, ?)"),
            {QStringLiteral("Day"), t(8, 0), t(16, 0), QStringLiteral("Late"), t(16, 0), t(0, 0)});
        // The key is read back by name rather than assumed, then serves as the template of both
        // weeks for each numbered employee.
        day = db->scalar(QStringLiteral("SELECT SchedTempId FROM ScheduleTemplate "
                                        "WHERE TempName = ?"),
                         {QStringLiteral("Day")})
                  .toInt();
        // Padding keeps text order equal to number order: i = 1 gives UserId "001" and "Emp 01".
        // The page test relies on this to know who falls on which page.
        for (int i = 0; i < employees; ++i)
            db->execute(QStringLiteral("INSERT INTO UserInfo (UserId, Name, SchTempIdWeek1, "
                                       "SchTempIdWeek2) VALUES (?, ?, ?, ?)"),
                        {QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')),
                         QStringLiteral("Emp %1").arg(i, 2, 10, QLatin1Char('0')), day, day});
        // No template columns are filled, so Zed appears in the name list without a bar and drops
        // out when a template is picked. The name also sorts behind every "Emp".
        db->execute(QStringLiteral("INSERT INTO UserInfo (UserId, Name) VALUES (?, ?)"),
                    {QStringLiteral("999"), QStringLiteral("Zed")});
        // StartDate is Sunday 11 January, the day before the Monday under test, because a stored
        // week begins on Sunday. The row belongs to "001", so a scene needs at least two employees
        // for it to apply to anyone.
        db->execute(QStringLiteral("INSERT INTO UserSchedule (UserId, StartDate, MonIn1, "
                                   "MonOut1) VALUES (?, ?, ?, ?)"),
                    {QStringLiteral("001"), DateTime::fromDate(2026, 1, 11).toDbString(), t(10, 0),
                     t(12, 0)});
    }
    // Builds and shows the window, then moves to the Reports tab. Returns null if the window never
    // gets exposed, so callers check before use. The tab belongs to the window, and a second call
    // would replace both and leave earlier pointers dangling.
    ScheduleReportsTab* open()
    {
        w = std::make_unique<frmSchedule>(*db);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            return nullptr;
        part<QTabWidget>(w, "tabSchedule")->setCurrentIndex(frmSchedule::TabReports);
        return part<ScheduleReportsTab>(w, "tabReports");
    }
    // Chooses an entry as a user would. Returns false, with the selection untouched, when no entry
    // has exactly that text.
    bool pick(const QString& entry)
    {
        const int i = part<QComboBox>(w, "cboSchedules")->findText(entry);
        if (i < 0)
            return false;
        part<QComboBox>(w, "cboSchedules")->setCurrentIndex(i);
        // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex,
        // so it is raised by hand.
        emit part<QComboBox>(w, "cboSchedules")->activated(i);
        return true;
    }
    // The page the preview shows, as the page procedures draw it.
    std::unique_ptr<RecordingCanvas> shown(ScheduleReportsTab* tab)
    {
        // A fresh canvas for each call keeps the drawing of an earlier page out of the next check.
        auto c = std::make_unique<RecordingCanvas>();
        PrintStuff(*c, tab->settings(), tab->data(), kPrinterPoints, tab->page());
        return c;
    }

    // Members are destroyed in reverse order, so the window goes before the database it refers to,
    // and the clock and message script outlast both. Keep this order when adding fields.
    workplace::ClockScope clock;
    MessageScript script;
    std::unique_ptr<Database> db;
    std::unique_ptr<frmSchedule> w;
    int day = 0;
};

} // namespace

class TestSchedReports : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, also after a failed one, so
    // the stored tab never leaks onward.
    void cleanup() { resetWindowSettings(); }

    // The clicks are object names, pressed in order; the digit is the index in the tab's button
    // array. Type 0 is the template report, 1 the day, 2 the week; format 0 is bars, 1 text;
    // orientation 0 is landscape, 1 portrait.
    void choicesLockEachOther_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<bool>("graphicalEnabled");
        QTest::addColumn<bool>("portraitEnabled");
        QTest::addColumn<bool>("dateShown");
        QTest::newRow("first showing") << QStringList{} << false << true << true << false << true;
        QTest::newRow("week") << QStringList{"optType_2"} << true << true << false << false << true;
        // Going back to the day report frees the bars again but does not reselect them. Text stays
        // chosen, and that is what makes portrait available.
        QTest::newRow("week, then day")
            << QStringList{"optType_2", "optType_1"} << true << true << true << true << true;
        QTest::newRow("portrait text, then bars")
            << QStringList{"optFormat_1", "optOrientation_1", "optFormat_0"} << false << true
            << true << false << true;
        QTest::newRow("portrait text, then week")
            << QStringList{"optFormat_1", "optOrientation_1", "optType_2"} << true << true << false
            << false << true;
        // The one row that ends in portrait, and the one where the date field is hidden: a
        // template is not tied to a date.
        QTest::newRow("portrait template text")
            << QStringList{"optType_0", "optFormat_1", "optOrientation_1"} << true << false << true
            << true << false;
    }
    void choicesLockEachOther()
    {
        QFETCH(QStringList, clicks);
        QFETCH(bool, text);
        QFETCH(bool, landscape);
        QFETCH(bool, graphicalEnabled);
        QFETCH(bool, portraitEnabled);
        QFETCH(bool, dateShown);
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch, 3);
        ScheduleReportsTab* tab = s.open();
        QVERIFY(tab);
        QCOMPARE(tab->cboPrev->currentText(), QStringLiteral("25%"));
        QCOMPARE(tab->txtPrintDate->text(), DateFormat::shortDate(workplace::monday(0, 0)));
        for (const QString& name : clicks) {
            auto* b = tab->findChild<QRadioButton*>(name);
            // A disabled button ignores click(), so a locked choice would pass unnoticed and only
            // show up later as a wrong end state.
            QVERIFY2(b && b->isEnabled(), qPrintable(name));
            b->click();
        }
        QCOMPARE(tab->optFormat[1]->isChecked(), text);
        QCOMPARE(tab->optOrientation[0]->isChecked(), landscape);
        QCOMPARE(tab->optFormat[0]->isEnabled(), graphicalEnabled);
        QCOMPARE(tab->optOrientation[1]->isEnabled(), portraitEnabled);
        // isVisible also depends on the parents, so this holds only while the window is shown with
        // the Reports tab in front.
        QCOMPARE(tab->txtPrintDate->isVisible(), dateShown);
        // The preview is the page in that orientation.
        QCOMPARE(tab->preview().width() > tab->preview().height(), landscape);
        QVERIFY(s.script.shown.isEmpty());
    }

    // The template report lists templates only; the others put "All" back on top, with the
    // same entry chosen, and so does leaving the tab.
    void templateListFollowsTheType()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch, 3);
        ScheduleReportsTab* tab = s.open();
        QVERIFY(tab);
        QVERIFY(s.pick(QStringLiteral("Late")));
        tab->optType[0]->click();
        QCOMPARE(part<QComboBox>(s.w, "cboSchedules")->itemText(0), QStringLiteral("Day"));
        // Removing "All" moves "Late" up one place, so the choice has to be carried over by text
        // and not by index.
        QCOMPARE(part<QComboBox>(s.w, "cboSchedules")->currentText(), QStringLiteral("Late"));
        QVERIFY(s.shown(tab)->findText(QStringLiteral("Schedule Template:  Late")));
        QVERIFY(s.pick(QStringLiteral("Day")));
        QVERIFY(s.shown(tab)->findText(QStringLiteral("Schedule Template:  Day")));

        tab->optType[1]->click();
        QCOMPARE(part<QComboBox>(s.w, "cboSchedules")->itemText(0), QStringLiteral("All"));
        QCOMPARE(part<QComboBox>(s.w, "cboSchedules")->currentText(), QStringLiteral("Day"));

        // With "All" chosen no template is, and the template page stays empty.
        QVERIFY(s.pick(QStringLiteral("All")));
        tab->optType[0]->click();
        QCOMPARE(part<QComboBox>(s.w, "cboSchedules")->findText(QStringLiteral("All")), -1);
        // The chosen entry itself has gone from the list, and no other template is picked in its
        // place.
        QCOMPARE(part<QComboBox>(s.w, "cboSchedules")->currentIndex(), -1);
        QVERIFY(s.shown(tab)->calls.isEmpty());
        // Leaving the tab with nothing chosen brings "All" back and selects it.
        part<QTabWidget>(s.w, "tabSchedule")->setCurrentIndex(frmSchedule::TabDay);
        QCOMPARE(part<QComboBox>(s.w, "cboSchedules")->itemText(0), QStringLiteral("All"));
        QCOMPARE(part<QComboBox>(s.w, "cboSchedules")->currentText(), QStringLiteral("All"));
    }

    void pageButtonsClamp()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch, 32); // and Zed: 33 rows
        ScheduleReportsTab* tab = s.open();
        QVERIFY(tab);
        QCOMPARE(tab->pageCount(), 2);
        for (int i = 0; i < 3; ++i)
            tab->cmdPageUp->click();
        // Pages count from 0 and Page Up moves forward, so three clicks on two pages must stop at
        // 1.
        QCOMPARE(tab->page(), 1);
        QVERIFY(s.shown(tab)->findText(QStringLiteral("Zed")));
        // Emp 00 to Emp 31 fill the 32 rows of the first page, which leaves Zed alone on the
        // second.
        QVERIFY(!s.shown(tab)->findText(QStringLiteral("Emp 31")));
        for (int i = 0; i < 3; ++i)
            tab->cmdPageDown->click();
        QCOMPARE(tab->page(), 0);
        QVERIFY(s.shown(tab)->findText(QStringLiteral("Emp 31")));
        // A new type starts again at the first page.
        tab->cmdPageUp->click();
        tab->optType[2]->click();
        QCOMPARE(tab->page(), 0);
        // The same 33 rows need three pages here, so a weekly page holds fewer rows than a daily
        // one.
        QCOMPARE(tab->pageCount(), 3);
    }

    // Each employee's own week where there is one, else the template; the filter below the
    // tabs picks the employees, and the printed date moves the day tab along.
    void reportReadsTheSchedules_data() { addEngineRows(); }
    void reportReadsTheSchedules()
    {
        ZEL_SCRATCH(scratch);
        Scene s(scratch, 2);
        ScheduleReportsTab* tab = s.open();
        QVERIFY(tab);
        QCOMPARE(tab->data().names, (QStringList{QStringLiteral("Emp 00"), QStringLiteral("Emp 01"),
                                                 QStringLiteral("Zed")}));
        const QVector<RecordingCanvas::Call> bars = s.shown(tab)->of(RecordingCanvas::Box);
        // Three names but two bars, as Zed has no hours to draw.
        QCOMPARE(bars.size(), 2);
        // QPointF merely pairs the left and right edge for one comparison. Eight hours span 32
        // units, so an hour is 4 wide: 10:00 lies 8 right of 60, at 68, and 12:00 at 76.
        QCOMPARE(QPointF(bars[0].x1, bars[0].x2), QPointF(60, 92)); // 08:00-16:00
        QCOMPARE(QPointF(bars[1].x1, bars[1].x2), QPointF(68, 76)); // 10:00-12:00
        QCOMPARE(bars[1].y1, 7.8);

        QVERIFY(s.pick(QStringLiteral("Day")));
        // Emp 01 stays in, since the filter goes by the assigned template even in a week where own
        // hours replace it.
        QCOMPARE(tab->data().names.size(), 2);

        // A week later nobody has a week of their own.
        tab->txtPrintDate->setText(DateFormat::shortDate(workplace::monday(0, 0).addDays(7)));
        // setText does not emit editingFinished, so the end of typing is signalled by hand.
        emit tab->txtPrintDate->editingFinished();
        QCOMPARE(s.w->dayView().date, workplace::monday(0, 0).addDays(7));
        const QVector<RecordingCanvas::Call> later = s.shown(tab)->of(RecordingCanvas::Box);
        QCOMPARE(later.size(), 2);
        // Emp 01 is back on the template, so the bar starts at 08:00 again instead of at 68.
        QCOMPARE(later[1].x1, 60.0);

        // The clock format below the tabs reaches the page.
        tab->optFormat[1]->click();
        QVERIFY(s.shown(tab)->findText(QStringLiteral("08:00 - 16:00")));
        part<QCheckBox>(s.w, "chkHours")->setChecked(false);
        QVERIFY(s.shown(tab)->findText(QStringLiteral("08:00 AM - 04:00 PM")));
        QVERIFY(s.script.shown.isEmpty());
    }

    // A printer that cannot start says so and changes nothing.
    void printerThatCannotStart()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        Scene s(scratch, 3);
        ScheduleReportsTab* tab = s.open();
        QVERIFY(tab);
        // The weekly report is not the one a new tab starts with, so a reset after the failure
        // would be noticed.
        tab->optType[2]->click();
        QTemporaryDir dir;
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The folders in this path do not exist and Qt does not create them, so the PDF cannot be
        // opened and printing fails at the start.
        printer.setOutputFileName(dir.filePath(QStringLiteral("missing/folder/out.pdf")));
        QVERIFY(!tab->printOn(printer));
        QCOMPARE(s.script.texts(), QStringList{kPrintError});
        QCOMPARE(s.script.shown.first().title, QStringLiteral("Error!"));
        QVERIFY(tab->optType[2]->isChecked());
        QCOMPARE(tab->page(), 0);

        // The same report through a printer that can.
        s.script.clear();
        // The printer object is reused with a path in the existing folder, which shows that the
        // failed start left both it and the tab usable.
        printer.setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
        QVERIFY(tab->printOn(printer));
        QVERIFY(s.script.shown.isEmpty());
        // QFileInfo reports size 0 for a missing file, so this covers both existence and content.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("out.pdf"))).size() > 0);
    }
};

ZEL_TEST_MAIN_UI(TestSchedReports)
#include "tst_schedreports.moc"
