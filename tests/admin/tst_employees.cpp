// The employee tab and the employee dialog.
#include "Doubles.h"
#include "TestMain.h"

#include "AdminFixture.h"

#include "Passwords.h"
#include "TestSupport.h"
#include "VMessage.h"
#include "frmAddEditUser.h"
#include "frmMain.h"

#include "EmployeesTab.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

using namespace workplace;

namespace {
// Drives the employee tab and the add/edit dialog through their real widgets, then checks the
// database, the list and the messages shown. A test fills a scratch database, opens the main
// window on it, switches to the employees tab and clicks buttons, while a MessageScript records
// each message and supplies the answers. The dialog helper prepares a dialog in a fixed order:
// follow, sMode, LoadForm and, for Edit alone, FillFromEmployee. The dialog is a child of the main
// window yet owned by the returned pointer, so it must be destroyed before that window; the tests
// declare it later for this reason.
std::unique_ptr<frmAddEditUser> dialog(frmMain& main, const QString& mode)
{
    auto dlg =
        std::make_unique<frmAddEditUser>(main.database(), *main.employeesTab()->employees(), &main);
    main.employeesTab()->follow(*dlg);
    dlg->sMode = mode;
    dlg->LoadForm();
    if (mode == QLatin1String("Edit"))
        dlg->FillFromEmployee();
    return dlg;
}

// Key clicks add to what a box already holds and emit textEdited, which setText does not. The
// passwords are therefore entered as a user would type them, and the boxes are expected to be
// empty beforehand. An empty password sends no keys at all.
void typeNew(frmAddEditUser& dlg, const QString& id, const QString& name, const QString& password)
{
    dlg.txtUserId->setText(id);
    dlg.txtUserName->setText(name);
    QTest::keyClicks(dlg.txtPassword, password);
    QTest::keyClicks(dlg.txtConfirm, password);
}
} // namespace

class TestEmployees : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before every test function and again before every data row, so settings
    // changed by one run do not reach the next.
    void init() { resetAdminSettings(); }

    void idLengthAndDuplicates_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        for (const QString& e : ScratchDatabase::engines()) {
            // The name comes last so that it can have a default; only the two rows about names
            // pass their own. An empty message means the employee is expected to be accepted.
            auto row = [&](const char* tag, const char* id, const char* message,
                           const char* name = "Zed, New") {
                QTest::newRow(qPrintable(e + QLatin1Char(':') + QLatin1String(tag)))
                    << e << QString::fromLatin1(id) << QString::fromLatin1(name)
                    << QString::fromLatin1(message);
            };
            row("too short", "123", "Employee ID must have 4 digit(s).");
            row("empty", "", "You must enter a Employee ID.");
            row("existing", "0500", "Employee ID 0500 already exists.  Please select another.");
            // The stored ID is AB12. Typing ab12 must count as a duplicate on every engine, and
            // the message repeats the ID as it was typed.
            row("existing other case", "ab12",
                "Employee ID ab12 already exists.  Please select another.");
            row("leading zero", "0123", "");
            // The ID is valid here, so the name check is what refuses the entry: three spaces
            // count as no name.
            row("spaces-only name", "0123", "Please enter a Employee name.", "   ");
            // The padding is expected to be gone from the stored name, which is compared with
            // "Zed, New" below.
            row("padded name", "0123", "", "  Zed, New ");
        }
    }
    void idLengthAndDuplicates()
    {
        QFETCH(QString, engine);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, message);
        ScratchDatabase scratch(engine);
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        {
            auto db = scratch.open();
            setUserDigits(*db, 4);
            addEmployee(*db, QStringLiteral("0500"), QStringLiteral("Abbott, Mara"));
            addEmployee(*db, QStringLiteral("AB12"), QStringLiteral("Baptiste, Leon"));
        }
        // Declared before the main window so that it is still there while the window is being
        // destroyed.
        MessageScript script;
        auto main = openMain(scratch);
        // dialog() dereferences the tab's employees(), so each test that calls it switches to this
        // tab first.
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kEmployeesTab);
        auto dlg = dialog(*main, QStringLiteral("Add"));
        typeNew(*dlg, id, name, QStringLiteral("pw"));
        dlg->cmdOK->click();
        Database& db = main->database();
        if (message.isEmpty()) {
            QVERIFY(script.shown.isEmpty());
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
            QCOMPARE(db.scalar(QStringLiteral("SELECT Name FROM UserInfo WHERE UserId = ?"), {id})
                         .toString(),
                     QStringLiteral("Zed, New"));
            // The password was typed as pw and is verified as PW, so verification must ignore
            // case.
            QVERIFY(Passwords::verifyEmployee(
                db.scalar(QStringLiteral("SELECT Password FROM UserInfo WHERE UserId = ?"), {id}),
                QStringLiteral("PW")));
            // Adding an employee also refreshes the list behind the dialog and leaves the new name
            // selected.
            QCOMPARE(control<QListWidget>(*main, "lstUserNames")->currentItem()->text(),
                     QStringLiteral("Zed, New"));
        } else {
            // Exactly one message is allowed, so the dialog must stop at the first problem it
            // finds.
            QCOMPARE(script.texts(), QStringList{message});
            QCOMPARE(script.shown[0].title, QStringLiteral("Error"));
            QVERIFY(dlg->result() != int(QDialog::Accepted));
            // The two employees from the setup are still the only ones; a refused entry must not
            // leave a row behind.
            QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM UserInfo")).toInt(), 2);
        }
    }

    void editKeepsPasswordUnlessRetyped_data() { addEngineRows(); }
    void editKeepsPasswordUnlessRetyped()
    {
        ZEL_SCRATCH(scratch);
        {
            auto db = scratch.open();
            setUserDigits(*db, 3);
            addEmployee(*db, QStringLiteral("101"), QStringLiteral("Abbott, Mara"),
                        QStringLiteral("old"));
        }
        MessageScript script;
        auto main = openMain(scratch);
        Database& db = main->database();
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kEmployeesTab);
        control<QListWidget>(*main, "lstUserNames")->setCurrentRow(0);
        // Queries the database at each call, so every check sees what is stored at that moment and
        // not an earlier copy.
        auto password = [&] {
            return db.scalar(QStringLiteral("SELECT Password FROM UserInfo WHERE UserId = '101'"));
        };

        auto dlg = dialog(*main, QStringLiteral("Edit"));
        QVERIFY(!dlg->txtUserId->isEnabled());
        // The box starts empty although a password is stored. Pressing OK with both boxes empty
        // therefore has to mean "keep it", which the check against old confirms after the rename.
        QVERIFY(dlg->txtPassword->text().isEmpty());
        dlg->txtUserName->setText(QStringLiteral("Abbott, Mara J."));
        dlg->cmdOK->click();
        QVERIFY(script.shown.isEmpty());
        QVERIFY(Passwords::verifyEmployee(password(), QStringLiteral("old")));
        QCOMPARE(
            db.scalar(QStringLiteral("SELECT Name FROM UserInfo WHERE UserId = '101'")).toString(),
            QStringLiteral("Abbott, Mara J."));

        control<QListWidget>(*main, "lstUserNames")->setCurrentRow(0);
        // The new dialog is built before the assignment destroys the previous one, so both exist
        // for a moment as children of the same window.
        dlg = dialog(*main, QStringLiteral("Edit"));
        QTest::keyClicks(dlg->txtPassword, QStringLiteral("New1"));
        // The confirmation differs from the password only in case and must be refused, even though
        // verification later ignores case.
        QTest::keyClicks(dlg->txtConfirm, QStringLiteral("NEW1"));
        dlg->cmdOK->click();
        QCOMPARE(script.texts(),
                 QStringList{QStringLiteral("Password confirmation was not correct.")});
        QVERIFY(Passwords::verifyEmployee(password(), QStringLiteral("old")));
        // The refused dialog is still usable. setText replaces the wrong confirmation, whereas key
        // clicks would have added to it and given NEW1New1.
        dlg->txtConfirm->setText(QStringLiteral("New1"));
        dlg->cmdOK->click();
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QVERIFY(Passwords::verifyEmployee(password(), QStringLiteral("new1")));
    }

    void enrollmentOfferedToFingerprintEmployees_data() { addEngineRows(); }
    void enrollmentOfferedToFingerprintEmployees()
    {
        ZEL_SCRATCH(scratch);
        MessageScript script;
        auto main = openMain(scratch);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kEmployeesTab);
        auto dlg = dialog(*main, QStringLiteral("Add"));
        typeNew(*dlg, QStringLiteral("201"), QStringLiteral("Password, Pat"), QString());
        dlg->cmdOK->click();
        // Neither an enrollment offer nor a complaint about the empty password may appear for
        // someone who verifies by password. It also leaves the script empty, so the offer checked
        // below is the first message.
        QVERIFY(script.shown.isEmpty());

        dlg = dialog(*main, QStringLiteral("Add"));
        typeNew(*dlg, QStringLiteral("202"), QStringLiteral("Finger, Fay"), QString());
        dlg->optFingerVer->click();
        dlg->cmdOK->click(); // the offer is answered No
        QCOMPARE(script.texts(),
                 QStringList{QStringLiteral(
                     "New employee was added successfully.  Would you like to enroll now?")});
        QCOMPARE(script.shown[0].title, QStringLiteral("Enroll Now?"));
        QCOMPARE(
            main->database()
                .scalar(QStringLiteral("SELECT UseFingerprint FROM UserInfo WHERE UserId = '202'"))
                .toBool(),
            true);
        // The new fingerprint employee is now the selected one, so enrolling stays possible after
        // the offer was declined.
        QVERIFY(control<QPushButton>(*main, "cmdEnrollUser")->isEnabled());
    }

    // The list holds Abel, Bell and Cole in rows 0 to 2. Deleting row 1 moves Cole up into that
    // row, so Cole is selected; deleting row 2 leaves no row there, so the selection falls back to
    // Bell.
    void deleteRemovesExactlyThatEmployee_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("selectedAfter");
        for (const QString& e : ScratchDatabase::engines()) {
            QTest::newRow(qPrintable(e + QStringLiteral(":middle, next selected")))
                << e << 1 << QStringLiteral("Cole");
            QTest::newRow(qPrintable(e + QStringLiteral(":last, previous selected")))
                << e << 2 << QStringLiteral("Bell");
        }
    }
    void deleteRemovesExactlyThatEmployee()
    {
        QFETCH(QString, engine);
        QFETCH(int, row);
        QFETCH(QString, selectedAfter);
        ScratchDatabase scratch(engine);
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        const QStringList ids = {QStringLiteral("101"), QStringLiteral("102"),
                                 QStringLiteral("103")};
        // The names are in alphabetical order and parallel to ids, so a list row can be used
        // directly as an index into both.
        const QStringList names = {QStringLiteral("Abel"), QStringLiteral("Bell"),
                                   QStringLiteral("Cole")};
        {
            auto db = scratch.open();
            setUserDigits(*db, 3);
            const int field = addPersonalField(*db, QStringLiteral("Badge"));
            for (int i = 0; i < 3; ++i) {
                addEmployee(*db, ids[i], names[i]);
                addEmployeeRows(*db, ids[i], field);
            }
        }
        MessageScript script;
        auto main = openMain(scratch);
        Database& db = main->database();
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kEmployeesTab);
        control<QListWidget>(*main, "lstUserNames")->setCurrentRow(row);

        control<QPushButton>(*main, "cmdDeleteUser")->click(); // answered No
        QCOMPARE(script.shown.size(), 1);
        // For row 1 the text is "Are you sure you want to Delete Bell", a carriage return, then "
        // (Employee ID 102)?" with its leading space.
        QCOMPARE(script.shown[0].text,
                 QStringLiteral("Are you sure you want to Delete ") + names[row] + QChar(13) +
                     QStringLiteral(" (Employee ID ") + ids[row] + QStringLiteral(")?"));
        QCOMPARE(script.shown[0].title, QStringLiteral("Delete User"));
        QCOMPARE(countRows(db, QStringLiteral("UserInfo"), ids[row]), 1);

        // From here the question is answered with the first choice, so the same click that changed
        // nothing before now deletes.
        script.answer(kAnswerFirst);
        control<QPushButton>(*main, "cmdDeleteUser")->click();
        for (int i = 0; i < 3; ++i) {
            // With row 1 the expected counts for 101, 102 and 103 are 1, 0 and 1. Checking all
            // three catches a delete that reaches too far as well as one that misses a table.
            const int expected = i == row ? 0 : 1;
            for (const char* table : {"UserInfo", "HoursWorked", "CustomPersonalData", "Template"})
                QCOMPARE(countRows(db, QLatin1String(table), ids[i]), expected);
            // Week schedules stay, as the employee's history does not depend on them.
            QCOMPARE(countRows(db, QStringLiteral("UserSchedule"), ids[i]), 1);
        }
        QCOMPARE(control<QListWidget>(*main, "lstUserNames")->count(), 2);
        QCOMPARE(control<QListWidget>(*main, "lstUserNames")->currentItem()->text(), selectedAfter);
        // The details beside the list must follow the new selection: Cole is at index 2 of names,
        // which gives ID 103.
        QCOMPARE(control<QLineEdit>(*main, "txtUserId")->text(), ids[names.indexOf(selectedAfter)]);
    }

    void refusedWritesChangeNothing_data() { addEngineRows(); }
    void refusedWritesChangeNothing()
    {
        ZEL_SCRATCH(scratch);
        {
            auto db = scratch.open();
            setUserDigits(*db, 3);
            addEmployee(*db, QStringLiteral("101"), QStringLiteral("Abel"));
            addEmployeeRows(*db, QStringLiteral("101"),
                            addPersonalField(*db, QStringLiteral("Badge")));
        }
        MessageScript script;
        auto main = openMain(scratch);
        Database& db = main->database();
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kEmployeesTab);
        control<QListWidget>(*main, "lstUserNames")->setCurrentRow(0);

        // A station holds the employee's row while the administrator works.
        auto station = scratch.open();
        // Setting Name to itself alters no data, but it makes the open transaction a writer. Both
        // connections live in this one thread, so the station cannot let go while a click is being
        // handled; the administrator's write has to give up by itself for the test to continue.
        QVERIFY(station->beginWrite());
        QVERIFY(station->execute(
            QStringLiteral("UPDATE UserInfo SET Name = Name WHERE UserId = '101'")));

        script.answer(kAnswerFirst);
        control<QPushButton>(*main, "cmdDeleteUser")->click();
        // The first message is the delete question and the second reports the failure.
        QCOMPARE(script.shown.size(), 2);
        QCOMPARE(script.shown[1].title, QStringLiteral("Error"));
        QVERIFY(script.shown[1].text.contains(QStringLiteral("Nothing was changed")));

        auto dlg = dialog(*main, QStringLiteral("Edit"));
        dlg->txtUserName->setText(QStringLiteral("Abel, Changed"));
        dlg->cmdOK->click();
        QCOMPARE(script.shown.size(), 3);
        // The dialog must not close as accepted when its write fails, because the same object is
        // used again for the second try.
        QVERIFY(dlg->result() != int(QDialog::Accepted));

        // The station's transaction leaves nothing behind, so the checks that follow show the
        // effect of the administrator's two failed attempts alone.
        station->rollback();
        // One row left in each table shows that the delete was undone as a whole and did not stop
        // halfway through the tables.
        for (const char* table : {"UserInfo", "HoursWorked", "CustomPersonalData", "Template"})
            QCOMPARE(countRows(db, QLatin1String(table), QStringLiteral("101")), 1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT Name FROM UserInfo")).toString(),
                 QStringLiteral("Abel"));

        // Once the station lets go, the same OK writes the change.
        dlg->cmdOK->click();
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(db.scalar(QStringLiteral("SELECT Name FROM UserInfo")).toString(),
                 QStringLiteral("Abel, Changed"));
    }

    void searchAndButtons_data() { addEngineRows(); }
    void searchAndButtons()
    {
        ZEL_SCRATCH(scratch);
        {
            auto db = scratch.open();
            setUserDigits(*db, 3);
            addEmployee(*db, QStringLiteral("101"), QStringLiteral("Abel"));
        }
        MessageScript script;
        auto main = openMain(scratch);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kEmployeesTab);
        // One employee and nothing selected before: nothing is selected after a refresh.
        QCOMPARE(control<QListWidget>(*main, "lstUserNames")->currentRow(), -1);
        QVERIFY(!control<QPushButton>(*main, "cmdEditUser")->isEnabled());
        addEmployee(main->database(), QStringLiteral("102"), QStringLiteral("Baker"));
        addEmployee(main->database(), QStringLiteral("103"), QStringLiteral("Bell"));
        // The two employees were inserted directly into the database, past the tab, so the form
        // has to be refreshed before the search can find them.
        main->UpdateForm();
        // Abel also contains "be" and comes first in the list, so landing on Bell shows that the
        // search matches the start of the name, ignoring case.
        QTest::keyClicks(control<QLineEdit>(*main, "txtSearchFor"), QStringLiteral("be"));
        QCOMPARE(control<QListWidget>(*main, "lstUserNames")->currentItem()->text(),
                 QStringLiteral("Bell"));
        QCOMPARE(control<QLineEdit>(*main, "txtUserId")->text(), QStringLiteral("103"));
        QCOMPARE(control<QLineEdit>(*main, "txtVerifyUsing")->text(), QStringLiteral("Password"));
        QVERIFY(control<QPushButton>(*main, "cmdEditUser")->isEnabled());
        // Bell verifies by password, so there is nothing to enroll, although editing is possible.
        QVERIFY(!control<QPushButton>(*main, "cmdEnrollUser")->isEnabled());
        // The key is added to the text already there, giving "bex". No name starts with that, and
        // the selection must stay where it was.
        QTest::keyClicks(control<QLineEdit>(*main, "txtSearchFor"), QStringLiteral("x"));
        QCOMPARE(control<QListWidget>(*main, "lstUserNames")->currentItem()->text(),
                 QStringLiteral("Bell"));
        // Clearing the search text selects the first name.
        control<QLineEdit>(*main, "txtSearchFor")->setText(QStringLiteral("b"));
        // setText leaves the cursor at the end, so one Backspace removes the single letter and
        // empties the box through a user's edit.
        QTest::keyClick(control<QLineEdit>(*main, "txtSearchFor"), Qt::Key_Backspace);
        QCOMPARE(control<QListWidget>(*main, "lstUserNames")->currentItem()->text(),
                 QStringLiteral("Abel"));
    }
};

ZEL_TEST_MAIN_UI(TestEmployees)
#include "tst_employees.moc"
