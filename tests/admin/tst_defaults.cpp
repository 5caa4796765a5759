// The defaults for new employees.
#include "Doubles.h"
#include "TestMain.h"

#include "AdminFixture.h"

#include "TestSupport.h"
#include "VMessage.h"
#include "frmAddEditUser.h"
#include "frmMain.h"

#include "DefaultsTab.h"
#include "EmployeesTab.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

using namespace workplace;

// Works the defaults tab through its widgets and compares the result with the "Default" row, read
// by defaultField. A test first seeds the row, if it needs one, over a connection of its own, then
// opens the main window and switches to the tab. MessageScript collects the messages shown on the
// way, so a test can require none or exactly one. Saving goes through a click on cmdDefaultSave,
// whose enabled state tells whether the tab has something to save.
class TestDefaults : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this before every test and every data row, so admin settings left by one run do
    // not reach the next.
    void init() { resetAdminSettings(); }

    void deletedTemplateIsClearedAtOnce_data() { addEngineRows(); }
    void deletedTemplateIsClearedAtOnce()
    {
        ZEL_SCRATCH(scratch);
        {
            auto db = scratch.open();
            const int day = addTemplate(*db, QStringLiteral("Day shift"));
            addTemplate(*db, QStringLiteral("Evening shift"));
            // The bound values fill the question marks in order: LunchClockOut false, UsePassword
            // true, Week1Template the key of "Day shift". Week2Template gets 999, which stands for
            // a template that is no longer there.
            QVERIFY(
                db->execute(QStringLiteral("INSERT INTO \"Default\" (LunchClockOut, LunchDuration, "
                                           "UsePassword, Week1Template, Week2Template) "
                                           "VALUES (?, 30, ?, ?, 999)"),
                            {false, true, day}));
        }
        // Created before the window, so a message raised while it opens is recorded too.
        MessageScript script;
        auto main = openMain(scratch);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kDefaultsTab);
        QCOMPARE(control<QComboBox>(*main, "cboWeek1")->currentText(), QStringLiteral("Day shift"));
        QCOMPARE(control<QComboBox>(*main, "cboWeek2")->currentText(), QStringLiteral(" "));
        // Two templates plus the single-space entry make three.
        QCOMPARE(control<QComboBox>(*main, "cboWeek2")->count(), 3);
        // The field is already 0 although nobody clicked Save, and the button stays disabled
        // because the user has changed nothing.
        QCOMPARE(defaultField(main->database(), "Week2Template").toInt(), 0);
        QVERIFY(!control<QPushButton>(*main, "cmdDefaultSave")->isEnabled());
        QVERIFY(script.shown.isEmpty());

        // The single-space entry in both lists stores 0 in both fields.
        control<QComboBox>(*main, "cboWeek1")->setCurrentIndex(2);
        // Qt emits activated only when a user picks an entry, not for setCurrentIndex, so the test
        // emits it to stand in for the user. Index 2 is the blank entry after the two templates.
        emit control<QComboBox>(*main, "cboWeek1")->activated(2);
        QVERIFY(control<QPushButton>(*main, "cmdDefaultSave")->isEnabled());
        control<QPushButton>(*main, "cmdDefaultSave")->click();
        QCOMPARE(defaultField(main->database(), "Week1Template").toInt(), 0);
        QCOMPARE(defaultField(main->database(), "Week2Template").toInt(), 0);
    }

    void fingerprintWithoutFingerSavesFive_data() { addEngineRows(); }
    void fingerprintWithoutFingerSavesFive()
    {
        ZEL_SCRATCH(scratch);
        MessageScript script;
        auto main = openMain(scratch);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kDefaultsTab);
        QVERIFY(control<QRadioButton>(*main, "optDefPassword_0")->isChecked()); // no row: password
        control<QRadioButton>(*main, "optDefPassword_1")->click();
        QVERIFY(control<QComboBox>(*main, "cboFinger")->isEnabled());
        // Index -1 leaves the box with no selection, which is the case under test.
        control<QComboBox>(*main, "cboFinger")->setCurrentIndex(-1);
        control<QPushButton>(*main, "cmdDefaultSave")->click();
        Database& db = main->database();
        // There was no row before, so this save had to insert one.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"Default\"")).toInt(), 1);
        QCOMPARE(defaultField(db, "FingerId").toInt(), 5);
        QCOMPARE(defaultField(db, "UsePassword").toBool(), false);

        control<QComboBox>(*main, "cboFinger")->setCurrentText(QStringLiteral("Left Index"));
        // In an editable combo box setCurrentText changes only the text, so the index is set as
        // well to make the entry the selected one.
        control<QComboBox>(*main, "cboFinger")
            ->setCurrentIndex(
                control<QComboBox>(*main, "cboFinger")->findText(QStringLiteral("Left Index")));
        emit control<QComboBox>(*main, "cboFinger")
            ->activated(control<QComboBox>(*main, "cboFinger")->currentIndex());
        control<QPushButton>(*main, "cmdDefaultSave")->click();
        // The second save replaces the 5 with the key of the chosen finger.
        QCOMPARE(defaultField(db, "FingerId").toInt(), 7);
        QVERIFY(script.shown.isEmpty());
    }

    void minutesBoxesTakeDigitsOnly_data() { addEngineRows(); }
    void minutesBoxesTakeDigitsOnly()
    {
        ZEL_SCRATCH(scratch);
        // The bound values are LunchClockOut false, RestrictToSchedule true and UsePassword true;
        // 45 and 10 are the two minute values the boxes should show.
        QVERIFY(scratch.open()->execute(
            QStringLiteral(
                "INSERT INTO \"Default\" (LunchClockOut, LunchDuration, RestrictToSchedule, "
                "RestrictMinutes, UsePassword) VALUES (?, 45, ?, 10, ?)"),
            {false, true, true}));
        MessageScript script;
        auto main = openMain(scratch);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kDefaultsTab);
        // The column is the opposite of the box: LunchClockOut false shows as checked.
        QVERIFY(control<QCheckBox>(*main, "chkLunchOut")->isChecked());
        QCOMPARE(control<QLineEdit>(*main, "txtLunchOut")->text(), QStringLiteral("45"));
        QVERIFY(control<QLineEdit>(*main, "txtRestrictMin")->isEnabled());
        QVERIFY(!control<QPushButton>(*main, "cmdDefaultSave")->isEnabled());
        // Puts the cursor behind "10", so that the 5 typed below is appended and gives 105.
        QTest::keyClick(control<QLineEdit>(*main, "txtRestrictMin"), Qt::Key_End);
        QTest::keyClicks(control<QLineEdit>(*main, "txtRestrictMin"), QStringLiteral("a"));
        QCOMPARE(control<QLineEdit>(*main, "txtRestrictMin")->text(), QStringLiteral("10"));
        // The letter was refused and the text is still 10, yet Save is enabled: typing in the box
        // is enough, a changed value is not needed.
        QVERIFY(control<QPushButton>(*main, "cmdDefaultSave")->isEnabled());
        QTest::keyClicks(control<QLineEdit>(*main, "txtRestrictMin"), QStringLiteral("5"));
        QCOMPARE(control<QLineEdit>(*main, "txtRestrictMin")->text(), QStringLiteral("105"));

        // Unchecking lunch keeps the stored duration; new employees start with lunch unchecked.
        control<QCheckBox>(*main, "chkLunchOut")->click();
        QVERIFY(!control<QLineEdit>(*main, "txtLunchOut")->isEnabled());
        control<QPushButton>(*main, "cmdDefaultSave")->click();
        Database& db = main->database();
        // The unchecked box is stored as true, again the opposite, while the duration keeps its
        // 45.
        QCOMPARE(defaultField(db, "LunchClockOut").toBool(), true);
        QCOMPARE(defaultField(db, "LunchDuration").toInt(), 45);
        QCOMPARE(defaultField(db, "RestrictMinutes").toInt(), 105);

        // The dialog shares the window's database, so it reads the row just saved. follow and
        // sMode come before LoadForm, and the checks look at what LoadForm left in the widgets.
        frmAddEditUser dlg(db, *main->employeesTab()->employees(), main.get());

        main->employeesTab()->follow(dlg);
        dlg.sMode = QStringLiteral("Add");
        dlg.LoadForm();
        // LunchClockOut is true in the row by now, so the lunch box starts unchecked and its
        // duration disabled.
        QVERIFY(!dlg.chkLunch->isChecked());
        QVERIFY(!dlg.mskLunchDuration->isEnabled());
        QVERIFY(dlg.chkRestrictToSchedule->isChecked());
        QVERIFY(dlg.optPasswordVer->isChecked());
    }

    void refusedSaveKeepsMarks_data() { addEngineRows(); }
    void refusedSaveKeepsMarks()
    {
        ZEL_SCRATCH(scratch);
        QVERIFY(scratch.open()->execute(
            QStringLiteral("INSERT INTO \"Default\" (LunchClockOut, UsePassword) VALUES (?, ?)"),
            {true, true}));
        MessageScript script;
        auto main = openMain(scratch);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kDefaultsTab);
        // Gives the tab an unsaved change; the seeded row has no value for RestrictToSchedule.
        control<QCheckBox>(*main, "chkRestrict")->click();
        auto station = scratch.open();
        QVERIFY(station->beginWrite());
        // Writes the column back to itself, which locks without altering the data. The transaction
        // stays open across the first click on Save.
        QVERIFY(
            station->execute(QStringLiteral("UPDATE \"Default\" SET UsePassword = UsePassword")));
        control<QPushButton>(*main, "cmdDefaultSave")->click();
        QCOMPARE(script.shown.size(), 1);
        // After a refusal the change must still count as unsaved and the button must stay enabled,
        // or the user could not try again.
        QVERIFY(main->defaultsTab()->isDirty());
        QVERIFY(control<QPushButton>(*main, "cmdDefaultSave")->isEnabled());
        station->rollback();
        // The same click succeeds once the lock is gone, with no need to repeat the change.
        control<QPushButton>(*main, "cmdDefaultSave")->click();
        QVERIFY(!main->defaultsTab()->isDirty());
        QCOMPARE(defaultField(main->database(), "RestrictToSchedule").toBool(), true);
    }
};

ZEL_TEST_MAIN_UI(TestDefaults)
#include "tst_defaults.moc"
