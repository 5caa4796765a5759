// File > New and File > Open.
#include "Doubles.h"
#include "TestMain.h"

#include "AdminFixture.h"

#include "OpenDatabase.h"
#include "Passwords.h"
#include "Settings.h"
#include "TestSupport.h"
#include "VMessage.h"
#include "frmDeleteRename.h"
#include "frmMain.h"
#include "frmPassword.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace workplace;

namespace {
// Drives the main window's File > New and File > Open on scratch databases, then checks the
// database in use, the remembered file name and what the tabs show. Answers have to be queued
// before the action is triggered, because the dialogs run inside trigger(): MessageScript holds
// the replies to messages, onDialog the handler for the next dialog, and FileDialog the file name
// picked. A question with no queued reply counts as No, and kAnswerFirst as Yes. The tests of the
// new-file dialog alone build frmDeleteRename directly and need no window.
QString remembered()
{
    return Settings::read(QStringLiteral("Zelmadm"), QStringLiteral("General"),
                          QStringLiteral("FileName"));
}

// Gives the window a state that is easy to tell from a new file: one employee, Abel, and a
// remembered name equal to the scratch location. The caller owns the window and should declare the
// scratch database first, so that the window is destroyed before it.
std::unique_ptr<frmMain> mainWithOneEmployee(const ScratchDatabase& scratch)
{
    {
        // The inner block ends this connection before the window opens its own on the same
        // database.
        auto db = scratch.open();
        setUserDigits(*db, 3);
        addEmployee(*db, QStringLiteral("101"), QStringLiteral("Abel"));
    }
    auto main = openMain(scratch);
    control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kEmployeesTab);
    // Written after the window is open, so the tests start from a known remembered name whatever
    // opening did to the setting.
    Settings::write(QStringLiteral("Zelmadm"), QStringLiteral("General"),
                    QStringLiteral("FileName"), scratch.location());
    return main;
}
} // namespace

class TestFiles : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function, so a file name remembered by one test does not
    // reach the next.
    void init() { resetAdminSettings(); }

    // The new-file box opens with the cursor after the path, nothing selected, even when the
    // dialog becomes visible before it is active (a real screen: the box then gets a tab-focus
    // event, which selects all).
    void newFileNameCursorAtEnd()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Open.zmr"));
        frmDeleteRename dlg(path);
        dlg.show();
        QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
        // sendEvent delivers at once, so the next line sees the selection made by the event and
        // not a later state.
        QCoreApplication::sendEvent(dlg.txtName, &focus);
        QVERIFY(dlg.txtName->hasSelectedText()); // what the focus event does by itself
        // The selection was there a line ago, so this has to wait: QTRY_VERIFY keeps the event
        // loop running until the dialog has removed it.
        QTRY_VERIFY(!dlg.txtName->hasSelectedText());
        // Cursor positions count from 0, so a position equal to the length is behind the last
        // character. The cast gives QCOMPARE two values of the same type.
        QCOMPARE(dlg.txtName->cursorPosition(), int(path.size()));
    }

    // Backs out at both points where New can be stopped: No to the warning, then Yes to the
    // warning but Cancel in the name dialog.
    void newAnsweredNoOrCancelledChangesNothing()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        MessageScript script;
        auto main = mainWithOneEmployee(scratch);
        // No handler for the name dialog is queued here, since No ends the command before that
        // dialog comes up.
        control<QAction>(*main, "mnuNew")->trigger(); // No
        QCOMPARE(
            script.texts(),
            QStringList{QStringLiteral(
                "The new database will contain no data!  Are you sure you want a new database?")});
        QCOMPARE(script.shown[0].title, QStringLiteral("Warning!"));

        script.answer(kAnswerFirst);
        // The checks in the handler count only if it runs, so the flag proves that the dialog
        // really appeared.
        bool shown = false;
        onDialog<frmDeleteRename>([&](frmDeleteRename* d) {
            shown = true;
            QCOMPARE(d->txtName->text(), scratch.location());
            // A different name is typed before Cancel, so the checks below show that a typed name
            // is dropped and not just that an unchanged one is harmless.
            d->txtName->setText(QDir::temp().filePath(QStringLiteral("never-made.zmr")));
            d->cmdRenameCancel->click();
        });
        control<QAction>(*main, "mnuNew")->trigger();
        QVERIFY(shown);
        QCOMPARE(main->database().location(), scratch.location());
        QCOMPARE(remembered(), scratch.location());
        QCOMPARE(control<QListWidget>(*main, "lstUserNames")->count(), 1);
        QVERIFY(!QFile::exists(QDir::temp().filePath(QStringLiteral("never-made.zmr"))));
    }

    // Follows New to its end: the window moves to the new file, the setting follows, and the
    // employee list goes from one name to none.
    void newMakesAnEmptyDatabaseThatIsRemembered()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Second.zmr"));
        MessageScript script;
        auto main = mainWithOneEmployee(scratch);
        script.answer(kAnswerFirst);
        onDialog<frmDeleteRename>([&](frmDeleteRename* d) {
            d->txtName->setText(path);
            d->cmdOk->click();
        });
        control<QAction>(*main, "mnuNew")->trigger();
        // The one message is the warning. The path lies in a fresh temporary folder, so there is
        // no file to ask about replacing.
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(main->database().location(), path);
        QCOMPARE(remembered(), path);
        QCOMPARE(control<QListWidget>(*main, "lstUserNames")->count(), 0);
        QVERIFY(!control<QPushButton>(*main, "cmdEditUser")->isEnabled());
        // The new file got its configuration row when it was taken into use.
        QCOMPARE(main->database().scalar(QStringLiteral("SELECT UserDigits FROM Config")).toInt(),
                 3);
        // Closing the window must not put the old location back into the setting.
        main->close();
        QCOMPARE(remembered(), path);
    }

    // The defaults tab shows the new file's (empty) defaults, so saving cannot carry the old ones
    // across.
    void newShowsTheNewFilesDefaults()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        QTemporaryDir dir;
        MessageScript script;
        auto main = mainWithOneEmployee(scratch);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kDefaultsTab);
        // The old database gets saved defaults first, 45 and 10 with their boxes checked. Without
        // them, empty fields after New would prove nothing.
        control<QCheckBox>(*main, "chkLunchOut")->click();
        control<QLineEdit>(*main, "txtLunchOut")->setText(QStringLiteral("45"));
        control<QCheckBox>(*main, "chkRestrict")->click();
        control<QLineEdit>(*main, "txtRestrictMin")->setText(QStringLiteral("10"));
        control<QPushButton>(*main, "cmdDefaultSave")->click();
        script.answer(kAnswerFirst);
        onDialog<frmDeleteRename>([&](frmDeleteRename* d) {
            d->txtName->setText(dir.filePath(QStringLiteral("Second.zmr")));
            d->cmdOk->click();
        });
        control<QAction>(*main, "mnuNew")->trigger();
        QCOMPARE(main->database().location(), dir.filePath(QStringLiteral("Second.zmr")));
        for (const char* box : {"chkLunchOut", "chkRestrict"})
            QVERIFY2(!control<QCheckBox>(*main, box)->isChecked(), box);
        for (const char* box : {"txtLunchOut", "txtRestrictMin"})
            QCOMPARE(control<QLineEdit>(*main, box)->text(), QString());
        // A disabled Save button shows that loading the new file's defaults did not count as an
        // edit.
        QVERIFY(!control<QPushButton>(*main, "cmdDefaultSave")->isEnabled());
    }

    // Uses the dialog without a main window, so bResult and the files on disk are the whole
    // outcome: refused, replaced, then failed.
    void newDialogRefusesAndReplaces()
    {
        QTemporaryDir dir;
        const QString existing = dir.filePath(QStringLiteral("Old.zmr"));
        {
            // The block closes the file, so its three bytes are on disk before the size is read.
            QFile f(existing);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        MessageScript script;
        frmDeleteRename dlg(dir.filePath(QStringLiteral("Open.zmr")));
        dlg.txtName->setText(existing);
        dlg.cmdOk->click(); // Replace? No
        QCOMPARE(script.texts(),
                 QStringList{QStringLiteral("File Old.zmr already exists!  Replace it?")});
        QVERIFY(!dlg.bResult);
        // Still the 3 bytes of "old", so answering No left the file alone.
        QCOMPARE(QFileInfo(existing).size(), 3);

        script.answer(kAnswerFirst);
        // The same dialog is clicked again, which works because a No leaves it open with its text
        // in place.
        dlg.cmdOk->click();
        QVERIFY(dlg.bResult);
        // More than 3 bytes means the text was replaced by the content of a database.
        QVERIFY(QFileInfo(existing).size() > 3);

        // A missing master, or a folder that cannot be written, is the copy failure.
        script.clear();
        // The third argument names a path that was never created in the temporary folder, so there
        // is nothing to copy from.
        frmDeleteRename noMaster(QString(), nullptr, dir.filePath(QStringLiteral("nowhere")));
        noMaster.txtName->setText(dir.filePath(QStringLiteral("New.zmr")));
        noMaster.cmdOk->click();
        QCOMPARE(script.texts(),
                 QStringList{QStringLiteral(
                     "Could not create a new database file.  Possible errors are:  "
                     "duplicate file name, disk locked, source file doesn't exist.")});
        QCOMPARE(script.shown[0].title, QStringLiteral("Error!"));
        QVERIFY(!noMaster.bResult);
        // A failed copy must not leave a file under the new name.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("New.zmr"))));
    }

    // On a server, New gives one explanation that names the SQL script, in place of the warning
    // and the name dialog, and the window stays on its database.
    void newOnServerExplains()
    {
        if (!ScratchDatabase::postgresConfigured())
            QSKIP("no PostgreSQL server configured");
        ScratchDatabase scratch(QStringLiteral("postgresql"));
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        MessageScript script;
        auto main = mainWithOneEmployee(scratch);
        control<QAction>(*main, "mnuNew")->trigger();
        QCOMPARE(script.shown.size(), 1);
        QVERIFY(script.shown[0].text.contains(QStringLiteral("PostgreSQL")));
        QVERIFY(script.shown[0].text.contains(QStringLiteral("postgresql.sql")));
        QCOMPARE(main->database().location(), scratch.location());
        QCOMPARE(control<QListWidget>(*main, "lstUserNames")->count(), 1);
    }

    // Three attempts on one window: file dialog cancelled, password dialog cancelled, right
    // password given. The first two must leave the old database in use.
    void openAsksForTheOtherPassword()
    {
        ScratchDatabase scratch;
        ScratchDatabase other;
        QVERIFY2(scratch.ok() && other.ok(), qPrintable(scratch.error() + other.error()));
        {
            auto db = other.open();
            // This configuration row switches the administrator password on and stores its hash,
            // which is what makes opening this database ask for one.
            QVERIFY(db->execute(QStringLiteral("INSERT INTO Config (UserDigits, UseAdminPassword, "
                                               "AdminPassword) VALUES (3, ?, ?)"),
                                {true, Passwords::hashAdmin(QStringLiteral("Other"))}));
            // Two employees here against one in the first database, so the list count tells which
            // database is shown.
            addEmployee(*db, QStringLiteral("201"), QStringLiteral("Xena"));
            addEmployee(*db, QStringLiteral("202"), QStringLiteral("Yves"));
        }
        MessageScript script;
        auto main = mainWithOneEmployee(scratch);

        // An empty name stands for a cancelled file dialog, so no password handler is queued.
        FileDialog::setNextFileName(QString()); // cancelled
        control<QAction>(*main, "mnuOpen")->trigger();
        QCOMPARE(main->database().location(), scratch.location());

        FileDialog::setNextFileName(other.location());
        onDialog<frmPassword>([](frmPassword* d) { d->cmdCancel->click(); });
        control<QAction>(*main, "mnuOpen")->trigger();
        QCOMPARE(main->database().location(), scratch.location());
        QCOMPARE(control<QListWidget>(*main, "lstUserNames")->count(), 1);
        QCOMPARE(control<QListWidget>(*main, "lstUserNames")->item(0)->text(),
                 QStringLiteral("Abel"));
        // The location alone could be right on a closed connection. Running a statement shows that
        // the old one still works after the abandoned attempt.
        QVERIFY(main->database().execute(QStringLiteral("SELECT 1")));

        // Both the file name and the handler serve one opening, so they are queued again.
        FileDialog::setNextFileName(other.location());
        onDialog<frmPassword>([](frmPassword* d) {
            d->txtPassword->setText(QStringLiteral("Other"));
            d->cmdOK->click();
        });
        control<QAction>(*main, "mnuOpen")->trigger();
        QCOMPARE(main->database().location(), other.location());
        QCOMPARE(remembered(), other.location());
        QCOMPARE(control<QListWidget>(*main, "lstUserNames")->count(), 2);
        // Covers all three attempts: cancelling, too, passes without a message.
        QVERIFY(script.shown.isEmpty());
    }
};

// The class has Q_OBJECT and is defined in this source file, so the moc output has to be included
// below it.
ZEL_TEST_MAIN_UI(TestFiles)
#include "tst_files.moc"
