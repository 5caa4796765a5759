// Start-up: the administrator password, the first Config row, the tab switch and what is
// remembered between runs.
#include "Doubles.h"
#include "TestMain.h"

#include "AdminFixture.h"

#include "AdminLogic.h"
#include "Clock.h"
#include "Passwords.h"
#include "Settings.h"
#include "TestSupport.h"
#include "VMessage.h"
#include "frmMain.h"
#include "frmPassword.h"

#include "ConfigurationTab.h"
#include "DefaultsTab.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace workplace;

// Each test sets up a scratch database, usually opens the real main window on it and works its
// controls by object name. A MessageScript stands in for message boxes: it records what would be
// shown in `shown` and supplies the answers, so a count of its entries covers everything asked
// since the script was made.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // Settings outlive a window and a scratch database, so they are reset before each data row;
    // otherwise a tab or help setting stored by one test would steer the next.
    void init() { resetAdminSettings(); }

    void passwordIsCaseSensitive_data() { addEngineRows(); }
    // The dialog is built directly and never run modally, so its fields and buttons can be driven
    // in sequence. The same dialog takes the wrong and then the right password, which shows that a
    // refusal leaves it usable.
    void passwordIsCaseSensitive()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        // The row is written by hand because no main window is opened here to create it. Only the
        // hash of the password is stored.
        QVERIFY(db->execute(QStringLiteral("INSERT INTO Config (UserDigits, UseAdminPassword, "
                                           "AdminPassword) VALUES (3, ?, ?)"),
                            {true, Passwords::hashAdmin(QStringLiteral("Secret"))}));
        MessageScript script;
        frmPassword dlg(*db);
        // Differs from the stored password in case alone.
        dlg.txtPassword->setText(QStringLiteral("SECRET"));
        dlg.cmdOK->click();
        QVERIFY(!dlg.bPasswordAccepted);
        QCOMPARE(script.shown.size(), 1);
        // The wording is compared exactly as the program shows it, so a change to the message has
        // to be made here too.
        QCOMPARE(script.shown[0].text, QStringLiteral("You have entered and incorrect password."));
        QCOMPARE(script.shown[0].title, QStringLiteral("Error"));
        // A refusal empties the box, so the next attempt starts from nothing.
        QVERIFY(dlg.txtPassword->text().isEmpty());

        dlg.txtPassword->setText(QStringLiteral("Secret"));
        dlg.cmdOK->click();
        QVERIFY(dlg.bPasswordAccepted);
        // Still the one message from the first attempt: acceptance is silent.
        QCOMPARE(script.shown.size(), 1);
    }

    void cancelEndsStartup_data() { addEngineRows(); }
    // Goes through bAdminPasswordAccepted(), which creates its own dialog, unlike the test above.
    // The result is checked for a cancelled dialog and for a Config row that asks for no password.
    void cancelEndsStartup()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        QVERIFY(db->execute(QStringLiteral("INSERT INTO Config (UserDigits, UseAdminPassword, "
                                           "AdminPassword) VALUES (3, ?, ?)"),
                            {true, Passwords::hashAdmin(QStringLiteral("Secret"))}));
        bool shown = false;
        // Registered before the call below, because that call does not return until its dialog has
        // been closed.
        onDialog<frmPassword>([&](frmPassword* d) {
            shown = true;
            d->cmdCancel->click();
        });
        QVERIFY(!bAdminPasswordAccepted(*db));
        // Without this check a function that refused before showing any dialog would pass as well.
        QVERIFY(shown);

        // Without UseAdminPassword no dialog is shown at all.
        QVERIFY(db->execute(QStringLiteral("UPDATE Config SET UseAdminPassword = ?"), {false}));
        // No dialog handler is registered again for this call; it has to return true without one.
        QVERIFY(bAdminPasswordAccepted(*db));
    }

    void firstRunCreatesConfig_data() { addEngineRows(); }
    // Opening the main window on a database without a Config row must write exactly one row with
    // the defaults, without a message and without marking the Configuration tab as changed.
    void firstRunCreatesConfig()
    {
        ZEL_SCRATCH(scratch);
        MessageScript script;
        auto main = openMain(scratch);
        Database& db = main->database();
        QSqlQuery q;
        QVERIFY(db.query(
            q, QStringLiteral("SELECT DisplayBitmap, UserDigits, VerificationThreshold, "
                              "FalseFingerThreshold, HighSecurityThreshold, TimeoutInterval, "
                              "ValidationAttempts, RoundTimesTo, HoursForLunch, UseAdminPassword, "
                              "EnrollmentScans, TardyMinutes, COUNT(*) OVER () FROM Config")));
        QVERIFY(q.next());
        // In the order of the SELECT list: UserDigits is 3, TimeoutInterval 15 and TardyMinutes 0.
        // The last value is the window count, which repeats the number of Config rows on each row,
        // so 1 proves that no second row was made.
        const QList<int> expected = {0, 3, 90, 0, 0, 15, 3, 15, 5, 0, 4, 0, 1};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(q.value(i).toInt(), expected[i]);
        // Ends the open SELECT, so that it holds nothing on the database when the same connection
        // writes to Config further down.
        q.finish();
        QVERIFY(script.shown.isEmpty());
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kConfigurationTab);
        QCOMPARE(control<QScrollBar>(*main, "vsbEmployeeDigits")->value(), 3);
        // Filling the controls from the new row must not count as a change by the user.
        QVERIFY(!control<QPushButton>(*main, "cmdSave")->isEnabled());

        // A stored length of 0 is lifted to 1 on the next start.
        QVERIFY(db.execute(QStringLiteral("UPDATE Config SET UserDigits = 0")));
        // The first window goes before the second is made, so the two never have the database open
        // together. Assigning directly would open the new one first.
        main.reset();
        main = openMain(scratch);
        QCOMPARE(main->database().scalar(QStringLiteral("SELECT UserDigits FROM Config")).toInt(),
                 1);
    }

    void emptyAdminPasswordIsRequired_data() { addEngineRows(); }
    // Choosing password protection while leaving both boxes empty is a valid save: the password is
    // then the empty string, and the dialog still has to be answered with it. The window stays
    // open throughout, and frmPassword is run on its database.
    void emptyAdminPasswordIsRequired()
    {
        ZEL_SCRATCH(scratch);
        MessageScript script;
        auto main = openMain(scratch);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kConfigurationTab);
        control<QRadioButton>(*main, "optPassword")->click();
        QVERIFY(control<QPushButton>(*main, "cmdSave")->isEnabled());
        control<QPushButton>(*main, "cmdSave")->click();
        // Two empty boxes match each other, so there is no complaint about the confirmation.
        QVERIFY(script.shown.isEmpty());
        QVERIFY(!main->configurationTab()->isDirty());

        Database& db = main->database();
        QCOMPARE(db.scalar(QStringLiteral("SELECT UseAdminPassword FROM Config")).toBool(), true);
        frmPassword dlg(db);
        // Any text is wrong when the stored password is empty; this attempt adds the only message
        // of the test.
        dlg.txtPassword->setText(QStringLiteral("x"));
        dlg.cmdOK->click();
        QVERIFY(!dlg.bPasswordAccepted);
        dlg.txtPassword->clear();
        // An empty box is checked like any other entry, and here it is the right answer.
        dlg.cmdOK->click();
        QVERIFY(dlg.bPasswordAccepted);

        // Saving other settings later keeps that password and asks for no confirmation.
        const QVariant stored = db.scalar(QStringLiteral("SELECT AdminPassword FROM Config"));
        // Changes a setting that has nothing to do with the password, which enables the save
        // button again.
        control<QScrollBar>(*main, "hsbTimeout")->setValue(20);
        control<QPushButton>(*main, "cmdSave")->click();
        QCOMPARE(script.shown.size(), 1); // the wrong-password message above only
        // The stored value is compared as it stands, so even hashing the same password anew into a
        // different value would fail here.
        QCOMPARE(db.scalar(QStringLiteral("SELECT AdminPassword FROM Config")), stored);
        QCOMPARE(db.scalar(QStringLiteral("SELECT TimeoutInterval FROM Config")).toInt(), 20);
    }

    void mismatchedConfirmationWritesNothing_data() { addEngineRows(); }
    // The confirmation is checked before anything is written: a valid change made along with the
    // bad password must not reach the database either.
    void mismatchedConfirmationWritesNothing()
    {
        ZEL_SCRATCH(scratch);
        MessageScript script;
        auto main = openMain(scratch);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kConfigurationTab);
        control<QRadioButton>(*main, "optPassword")->click();
        // Typed key by key, as a user would, so that the handlers for edits run. "Boss" and "boss"
        // differ in case only.
        QTest::keyClicks(control<QLineEdit>(*main, "txtPassword"), QStringLiteral("Boss"));
        QTest::keyClicks(control<QLineEdit>(*main, "txtConfirm"), QStringLiteral("boss"));
        control<QScrollBar>(*main, "hsbTimeout")->setValue(25);
        control<QPushButton>(*main, "cmdSave")->click();
        QCOMPARE(script.texts(),
                 QStringList{QStringLiteral("Password confirmation was not correct.")});
        Database& db = main->database();
        QCOMPARE(db.scalar(QStringLiteral("SELECT UseAdminPassword FROM Config")).toBool(), false);
        // Still the default of 15 from the first start, not the 25 set above.
        QCOMPARE(db.scalar(QStringLiteral("SELECT TimeoutInterval FROM Config")).toInt(), 15);
        // The tab keeps its changes, so the user can correct the confirmation and save again.
        QVERIFY(main->configurationTab()->isDirty());
    }

    void tabSwitchAsksOnceAndDiscards_data() { addEngineRows(); }
    // Leaving a changed tab asks one question however many controls were changed. No puts the
    // stored values back into the controls, and Yes writes them.
    void tabSwitchAsksOnceAndDiscards()
    {
        ZEL_SCRATCH(scratch);
        MessageScript script;
        auto main = openMain(scratch);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kConfigurationTab);
        QVERIFY(!control<QPushButton>(*main, "cmdSave")->isEnabled());
        // Two changes on the same tab, so that a question for each control would show up as a
        // second entry.
        control<QScrollBar>(*main, "hsbTimeout")->setValue(7);
        control<QScrollBar>(*main, "vsbTardyMinutes")->setValue(9);
        QVERIFY(control<QPushButton>(*main, "cmdSave")->isEnabled());
        control<QTabWidget>(*main, "tabMain")
            ->setCurrentIndex(frmMain::kEmployeesTab); // answered No
        QCOMPARE(script.texts(),
                 QStringList{QStringLiteral(
                     "Do you want to save the changes made to the Configuration Tab?")});
        QCOMPARE(script.shown[0].title, QStringLiteral("Save Changes"));
        QCOMPARE(script.shown[0].style, int(kYesNo));
        QCOMPARE(
            main->database().scalar(QStringLiteral("SELECT TimeoutInterval FROM Config")).toInt(),
            15);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kConfigurationTab);
        // Back at the stored 15 and 0 instead of 7 and 9, so the refused changes do not linger in
        // the controls.
        QCOMPARE(control<QScrollBar>(*main, "hsbTimeout")->value(), 15);
        QCOMPARE(control<QScrollBar>(*main, "vsbTardyMinutes")->value(), 0);
        // Coming back to the tab asks nothing, since discarding also cleared the changed state.
        QCOMPARE(script.shown.size(), 1);

        // Yes saves.
        control<QScrollBar>(*main, "hsbTimeout")->setValue(8);
        // Answers the next question with its first button, which is Yes for a yes/no box. It must
        // be set before the tab switch, because the question is asked and answered inside
        // setCurrentIndex().
        script.answer(kAnswerFirst);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kReportsTab);
        QCOMPARE(
            main->database().scalar(QStringLiteral("SELECT TimeoutInterval FROM Config")).toInt(),
            8);
    }

    void defaultsTabNeverAsksAboutItself_data() { addEngineRows(); }
    // The question belongs to leaving a tab, not to arriving at it, even if the tab being entered
    // already holds a change.
    void defaultsTabNeverAsksAboutItself()
    {
        ZEL_SCRATCH(scratch);
        MessageScript script;
        auto main = openMain(scratch);
        // A change on the tab while another one shows.
        control<QCheckBox>(*main, "chkRestrict")->click();
        QVERIFY(main->defaultsTab()->isDirty());
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kDefaultsTab);
        QVERIFY(script.shown.isEmpty());

        // Leaving it with a change asks about it once.
        control<QCheckBox>(*main, "chkRestrict")->click();
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kEmployeesTab);
        // The texts cover the whole test, so the single entry also shows that the arrival above
        // asked nothing.
        QCOMPARE(script.texts(), QStringList{QStringLiteral(
                                     "Do you want to save the changes made to the Defaults Tab?")});
    }

    void storedTabAndPlaceAreRemembered_data() { addEngineRows(); }
    // One run reads the stored tab when the window opens, and closing the window writes the tab,
    // the database location and the window's place back. The values are strings: "3" stands for
    // the Defaults tab and "2" for the Configuration tab.
    void storedTabAndPlaceAreRemembered()
    {
        ZEL_SCRATCH(scratch);
        MessageScript script;
        const QString app = QStringLiteral("Zelmadm");
        // Written before the window is made, since the tab is chosen while it opens.
        Settings::write(app, QStringLiteral("TAB SELECTED"), QStringLiteral("Tab"),
                        QStringLiteral("3"));
        auto main = openMain(scratch);
        QCOMPARE(control<QTabWidget>(*main, "tabMain")->currentIndex(), frmMain::kDefaultsTab);
        QVERIFY(script.shown.isEmpty());
        // Starting on a tab must not mark it as changed.
        QVERIFY(!control<QPushButton>(*main, "cmdDefaultSave")->isEnabled());

        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kConfigurationTab);
        // The settings are read after close(), which is what stores them; the window object still
        // exists at this point.
        main->close();
        QCOMPARE(Settings::read(app, QStringLiteral("TAB SELECTED"), QStringLiteral("Tab")),
                 QStringLiteral("2"));
        QCOMPARE(Settings::read(app, QStringLiteral("General"), QStringLiteral("FileName")),
                 scratch.location());
        QCOMPARE(Settings::read(app, QStringLiteral("Window Position"), QStringLiteral("State")),
                 QStringLiteral("0"));
        // The width depends on the screen and the style, so only its presence is checked.
        QVERIFY(!Settings::read(app, QStringLiteral("Window Position"), QStringLiteral("Width"))
                     .isEmpty());
    }

    // Stations that said they hold punches not yet on the server are named in the status bar,
    // and the note goes once they have sent them.
    void stationQueuesInStatusBar_data() { addEngineRows(); }
    // Calls ShowStationQueues() after each change to StationStatus, so the result does not depend
    // on when the window refreshes by itself.
    void stationQueuesInStatusBar()
    {
        ZEL_SCRATCH(scratch);
        MessageScript script;
        auto main = openMain(scratch);
        auto* note = control<QLabel>(*main, "lblStationQueues");
        // isHidden() tells whether the label itself was hidden. isVisible() would also be false if
        // just a parent were not showing.
        QVERIFY(note->isHidden());
        Database& db = main->database();
        // All three stations were seen just now. Back has 0 punches waiting, so of the three only
        // Front (3) and Gate (1) belong in the note.
        QVERIFY(db.execute(
            QStringLiteral("INSERT INTO StationStatus (Station, LastSeen, Queued) "
                           "VALUES ('Front', ?, 3), ('Back', ?, 0), "
                           "('Gate', ?, 1)"),
            {currentTime().toDbValue(), currentTime().toDbValue(), currentTime().toDbValue()}));
        main->ShowStationQueues();
        QVERIFY(!note->isHidden());
        QCOMPARE(note->text(), QStringLiteral("Punches not yet sent to the server by station "
                                              "Front (3), Gate (1)"));
        QVERIFY(db.execute(QStringLiteral("UPDATE StationStatus SET Queued = 0")));
        main->ShowStationQueues();
        QVERIFY(note->isHidden());
    }

    void popUpHelpFollowsTheSetting_data() { addEngineRows(); }
    // A hint goes through a pause before it shows, and the setting decides whether it shows at the
    // end of it. The test first has hints off, then turns them on through the tab, and finally
    // reopens the window to see that the choice was stored.
    void popUpHelpFollowsTheSetting()
    {
        ZEL_SCRATCH(scratch);
        MessageScript script;
        // Stored before the window is made, so that it starts with hints off.
        Settings::write(QStringLiteral("Zelmadm"), QStringLiteral("Config"),
                        QStringLiteral("Show Help"), QStringLiteral("0"));
        auto main = openMain(scratch);
        QVERIFY(!control<QCheckBox>(*main, "chkHelp")->isChecked());
        auto* tip = main->findChild<QLabel*>(QStringLiteral("txtPopUp"));
        auto* pause = main->findChild<QTimer*>(QStringLiteral("tmrPopUp"));
        QVERIFY(tip && pause);
        // Puts the pointer at a known place, as a widget under it may ask for a hint of its own.
        QCursor::setPos(main->mapToGlobal(main->rect().center()));
        // The pointer's arrival is delivered now, so that the hint of whatever lies under it is
        // settled before the one asked for below.
        QCoreApplication::processEvents();
        main->ShowPopUpHelp(QStringLiteral("Add New Employee"), QStringLiteral("BOTTOMLEFT"));
        QCOMPARE(pause->interval(), 300);
        // The pause ends (driven here rather than waited for) and nothing shows.
        QVERIFY(pause->isActive());
        // Emits the timer's signal by hand, which runs the connected slots at once. The timer
        // itself keeps running, as emitting the signal does not stop it.
        QVERIFY(QMetaObject::invokeMethod(pause, "timeout"));
        QVERIFY(tip->isHidden());

        // Turned on and saved, it shows from then on and in later runs.
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kConfigurationTab);
        control<QCheckBox>(*main, "chkHelp")->click();
        control<QPushButton>(*main, "cmdSave")->click();
        main->ShowPopUpHelp(QStringLiteral("Add New Employee"), QStringLiteral("BOTTOMLEFT"));
        // This time the real pause of 300 ms has to run out; the limit of 2000 ms leaves room for
        // a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(tip->isVisible(), 2000);
        // The text is shown with a space added on either side.
        QCOMPARE(tip->text(), QStringLiteral(" Add New Employee "));
        // An empty text takes the hint away and also stops a pause still running, so no late hint
        // can appear.
        main->ShowPopUpHelp(QString());
        QVERIFY(tip->isHidden());
        QVERIFY(!pause->isActive());
        main.reset();
        main = openMain(scratch);
        QVERIFY(control<QCheckBox>(*main, "chkHelp")->isChecked());
    }
};

ZEL_TEST_MAIN_UI(TestStartup)
#include "tst_startup.moc"
