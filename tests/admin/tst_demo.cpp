// The demo workplace as the administration program first shows it, and the pop-up hints.
#include "Doubles.h"
#include "TestMain.h"

#include "AdminFixture.h"

#include "DemoData.h"
#include "PopUpHelp.h"
#include "TestSupport.h"
#include "VMessage.h"
#include "frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace workplace;

// Opens the administration window on a generated demo workplace and checks that the employees and
// defaults tabs come up filled, then tests the pop-up hints on scratch databases. A hint works in
// two steps: an Enter event on a control sets the text and starts the tmrPopUp timer, and the
// txtPopUp label appears later. Moving on to the surrounding frame or to another tab must both
// hide the label and stop the timer.
class TestDemo : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetAdminSettings(); }

    void everyTabShowsSomething()
    {
        // Declared before the window, so it is destroyed after it and the folder is deleted only
        // once the window is gone.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("demo.zmr"));
        QString why;
        QVERIFY2(createDemoDatabase(path, &why), qPrintable(why));
        MessageScript script;
        frmMain main(Database::open(path, OpenOptions{}));
        // The window is built by hand here, so the test has to call FormLoad itself.
        main.FormLoad();
        QVERIFY(script.shown.isEmpty());

        control<QTabWidget>(main, "tabMain")->setCurrentIndex(frmMain::kEmployeesTab);
        QCOMPARE(control<QListWidget>(main, "lstUserNames")->count(), 25);
        QCOMPARE(control<QListWidget>(main, "lstUserNames")->currentRow(), 0);
        QVERIFY(control<QListWidget>(main, "lstPersonalInfo")->count() >= 3);
        // Selecting an entry is what should fill txtData, checked next.
        control<QListWidget>(main, "lstPersonalInfo")->setCurrentRow(0);
        QVERIFY(!control<QLineEdit>(main, "txtData")->text().isEmpty());
        QVERIFY(!control<QLineEdit>(main, "txtPhone1")->text().isEmpty());

        // A fingerprint employee shows the primary finger and can be enrolled again.
        Database& db = main.database();
        // Picks the first employee by name who verifies by fingerprint and already has a template,
        // so the test does not depend on a fixed name.
        const QString fingerName =
            db.scalar(QStringLiteral("SELECT Name FROM UserInfo WHERE UseFingerprint = ? AND "
                                     "TemplateId IS NOT NULL ORDER BY Name"),
                      {true})
                .toString();
        QVERIFY(!fingerName.isEmpty());
        // The name from the table has to match the list entry exactly. Without a match value(0) is
        // null, no employee is selected and the checks below fail.
        control<QListWidget>(main, "lstUserNames")
            ->setCurrentItem(control<QListWidget>(main, "lstUserNames")
                                 ->findItems(fingerName, Qt::MatchExactly)
                                 .value(0));
        QCOMPARE(control<QLineEdit>(main, "txtVerifyUsing")->text(), QStringLiteral("FingerPrint"));
        QVERIFY(!control<QLineEdit>(main, "txtPrimaryFinger")->text().isEmpty());
        QVERIFY(control<QPushButton>(main, "cmdEnrollUser")->isEnabled());

        control<QTabWidget>(main, "tabMain")->setCurrentIndex(frmMain::kDefaultsTab);
        // More than one entry means there is at least one template beside the blank one.
        QVERIFY(control<QComboBox>(main, "cboWeek1")->count() > 1);
        QCOMPARE(control<QComboBox>(main, "cboFinger")->count(), 10);
        // Filling the tab from the database must not count as a change.
        QVERIFY(!control<QPushButton>(main, "cmdDefaultSave")->isEnabled());
    }

    void hoveringShowsTheHint()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        MessageScript script;
        auto main = openMain(scratch);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kEmployeesTab);
        // findChild returns null for an unknown object name, hence the check before either pointer
        // is used.
        auto* tip = main->findChild<QLabel*>(QStringLiteral("txtPopUp"));
        auto* pause = main->findChild<QTimer*>(QStringLiteral("tmrPopUp"));
        QVERIFY(tip && pause);
        // The position check below is made against the pointer, so it is moved onto the button
        // first. The Enter event is sent by hand and does not rely on the window system noticing
        // the move.
        QCursor::setPos(
            control<QPushButton>(*main, "cmdAddUser")
                ->mapToGlobal(control<QPushButton>(*main, "cmdAddUser")->rect().center()));
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(control<QPushButton>(*main, "cmdAddUser"), &enter);
        // The timer runs and the text is set at once, while the label needs time to appear; the
        // check below therefore polls for up to two seconds.
        QVERIFY(pause->isActive());
        QCOMPARE(main->popUpHelp()->text(), QStringLiteral("Add New Employee"));
        QTRY_VERIFY_WITH_TIMEOUT(tip->isVisible(), 2000);
        // Bottom left of the pointer (right of it where there is no room on the left), inside
        // the window.
        const QPoint pointer = main->mapFromGlobal(QCursor::pos());
        // The label must lie wholly to one side, so that it never covers the pointer.
        QVERIFY(tip->geometry().right() < pointer.x() || tip->geometry().left() > pointer.x());
        QVERIFY(main->rect().contains(tip->geometry()));

        // The frame around the buttons ends the hint.
        QApplication::sendEvent(control<QGroupBox>(*main, "fraEmployeeInformation"), &enter);
        QVERIFY(tip->isHidden());
        // A timer left running could bring the hint back after the pointer has moved on.
        QVERIFY(!pause->isActive());
    }

    // A hint goes with its tab, and a disabled control has none.
    void hintsStayWithTheirControls()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        MessageScript script;
        auto main = openMain(scratch);
        main->show();
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kEmployeesTab);
        auto* tip = main->findChild<QLabel*>(QStringLiteral("txtPopUp"));
        auto* pause = main->findChild<QTimer*>(QStringLiteral("tmrPopUp"));
        QEvent enter(QEvent::Enter);

        auto* edit = control<QPushButton>(*main, "cmdEditUser");
        QVERIFY(!edit->isEnabled()); // no employee selected
        // Sending the event directly makes sure the disabled button gets it, so the idle timer
        // shows that the hint was withheld.
        QApplication::sendEvent(edit, &enter);
        QVERIFY(!pause->isActive());
        QVERIFY(tip->isHidden());

        auto* add = control<QPushButton>(*main, "cmdAddUser");
        QCursor::setPos(add->mapToGlobal(add->rect().center()));
        QApplication::sendEvent(add, &enter);
        // The hint has to be visible first, or the check after the tab change would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(tip->isVisible(), 2000);

        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kConfigurationTab);
        // Checked without waiting: the hint must be gone as soon as the tab changes.
        QVERIFY(tip->isHidden());
        QVERIFY(!pause->isActive());
    }
};

ZEL_TEST_MAIN_UI(TestDemo)
#include "tst_demo.moc"
