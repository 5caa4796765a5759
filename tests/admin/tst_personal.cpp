// Personal information fields and their values.
#include "Doubles.h"
#include "TestMain.h"

#include "AdminFixture.h"

#include "TestSupport.h"
#include "VMessage.h"
#include "frmAddEditUser.h"
#include "frmAddPersonalField.h"
#include "frmMain.h"

#include "EmployeesTab.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace workplace;

// Checks the personal information fields from the window's list through the two dialogs to the
// rows in CustomPersonalData, once for each database engine. The tests fill a scratch database,
// open the main window on it, select rows, and then build a dialog by hand instead of through its
// button. For such a dialog the order matters: follow(), then sMode, then LoadForm(), and for an
// employee FillFromEmployee() last. Clicking its buttons then finishes the work without exec(), so
// result() and the database can be read straight away.
class TestPersonal : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row as well as each test, so every engine starts from reset settings.
    void init() { resetAdminSettings(); }

    // Qt Test runs this first and then calls fieldNamesAreChecked once for each row. An empty
    // message column means that the name is to be accepted.
    void fieldNamesAreChecked_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        for (const QString& e : ScratchDatabase::engines()) {
            // Puts the engine in front of the tag, as in "postgresql:blank", so row names stay
            // unique across engines and a failure shows which one it was.
            auto row = [&](const char* tag, const char* mode, const QString& name,
                           const QString& message) {
                QTest::newRow(qPrintable(e + QLatin1Char(':') + QLatin1String(tag)))
                    << e << QString::fromLatin1(mode) << name << message;
            };
            row("blank", "Add", QString(),
                QStringLiteral("You cannot have a blank Personal Information Field."));
            row("spaces only", "Add", QStringLiteral("   "),
                QStringLiteral("You cannot have a blank Personal Information Field."));
            row("quote", "Add", QStringLiteral("Nick \"name\""),
                QStringLiteral(
                    "Personal Information Field cannot contain quotes (Try Using single quote)"));
            // Badge is the field already present, so names are compared without regard to case.
            // The message repeats the name as typed, not as stored.
            row("other case", "Add", QStringLiteral("BADGE"),
                QStringLiteral("BADGE Personal Information Field already exists."));
            // Saving an edit with the name unchanged is refused as a duplicate too: the field
            // being edited is not left out of the comparison.
            row("edit unchanged", "Edit", QStringLiteral("Badge"),
                QStringLiteral("Badge Personal Information Field already exists."));
            row("new", "Add", QStringLiteral("Shoe size"), QString());
            // Starts with the existing name but is longer, so it passes only if whole names are
            // compared.
            row("rename", "Edit", QStringLiteral("Badge no."), QString());
        }
    }
    void fieldNamesAreChecked()
    {
        QFETCH(QString, engine);
        QFETCH(QString, mode);
        QFETCH(QString, name);
        QFETCH(QString, message);
        ScratchDatabase scratch(engine);
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        // The connection is a temporary that ends with this statement, before the window opens the
        // database.
        addPersonalField(*scratch.open(), QStringLiteral("Badge"));
        MessageScript script;
        auto main = openMain(scratch);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kEmployeesTab);
        // Row 0 is Badge, the only field. The selection enables the edit button, and its row
        // number is handed to the dialog as the field to edit.
        control<QListWidget>(*main, "lstPersonalInfo")->setCurrentRow(0);
        QVERIFY(control<QPushButton>(*main, "cmdEditPersonalInfoField")->isEnabled());

        frmAddPersonalField dlg(*main->employeesTab()->personalFields(),
                                control<QListWidget>(*main, "lstPersonalInfo")->currentRow(),
                                main.get());
        main->employeesTab()->follow(dlg);
        // Set before LoadForm, which in Edit mode fills the box with the current name.
        dlg.sMode = mode;
        dlg.LoadForm();
        if (mode == QLatin1String("Edit"))
            QCOMPARE(dlg.txtPersonalInformationField->text(), QStringLiteral("Badge"));
        dlg.txtPersonalInformationField->setText(name);
        dlg.cmdAdd->click();
        // Read from the window's own list after the click, so it shows whether the dialog's change
        // reached the window.
        const QStringList names = [&] {
            QStringList l;
            for (int i = 0; i < control<QListWidget>(*main, "lstPersonalInfo")->count(); ++i)
                l << control<QListWidget>(*main, "lstPersonalInfo")->item(i)->text();
            return l;
        }();
        if (message.isEmpty()) {
            QVERIFY(script.shown.isEmpty());
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(names.contains(name));
            QCOMPARE(control<QListWidget>(*main, "lstPersonalInfo")->currentItem()->text(), name);
            // Adding gives Badge and the new name, 2 in all. A rename keeps the count at 1, which
            // also shows that it did not add a second field.
            QCOMPARE(names.size(), mode == QLatin1String("Add") ? 2 : 1);
        } else {
            QCOMPARE(script.texts(), QStringList{message});
            // A dialog that was never accepted has the result Rejected, so a refused name leaves
            // it as it was.
            QVERIFY(dlg.result() != int(QDialog::Accepted));
            QCOMPARE(names, QStringList{QStringLiteral("Badge")});
        }
    }

    void typedValuesSurviveSwitching_data() { addEngineRows(); }
    // Values typed for several fields are kept in the dialog while the selection moves between
    // them and are written together on OK. Badge starts without a value, Contact with one, and
    // Locker is never touched.
    void typedValuesSurviveSwitching()
    {
        ZEL_SCRATCH(scratch);
        int badge = 0;
        int contact = 0;
        {
            auto db = scratch.open();
            setUserDigits(*db, 3);
            addEmployee(*db, QStringLiteral("101"), QStringLiteral("Abel"));
            // The ids are kept because the values are stored by field id, while the lists are
            // worked by row.
            badge = addPersonalField(*db, QStringLiteral("Badge"));
            contact = addPersonalField(*db, QStringLiteral("Contact"));
            addPersonalField(*db, QStringLiteral("Locker"));
            db->execute(
                QStringLiteral("INSERT INTO CustomPersonalData (UserId, PersonalInfoId, Data) "
                               "VALUES ('101', ?, 'Kim 555-0101')"),
                {contact});
        }
        MessageScript script;
        auto main = openMain(scratch);
        Database& db = main->database();
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kEmployeesTab);
        control<QListWidget>(*main, "lstUserNames")->setCurrentRow(0);
        // Going from Locker, which is empty, to Contact, which is not, shows that the box is
        // filled anew at each selection.
        control<QListWidget>(*main, "lstPersonalInfo")->setCurrentRow(2); // Locker: no value
        QVERIFY(control<QLineEdit>(*main, "txtData")->text().isEmpty());
        control<QListWidget>(*main, "lstPersonalInfo")->setCurrentRow(1);
        QCOMPARE(control<QLineEdit>(*main, "txtData")->text(), QStringLiteral("Kim 555-0101"));

        frmAddEditUser dlg(db, *main->employeesTab()->employees(), main.get());

        main->employeesTab()->follow(dlg);
        dlg.sMode = QStringLiteral("Edit");
        dlg.LoadForm();
        dlg.FillFromEmployee();
        // No field is selected yet, so there is nothing that a typed value could belong to.
        QVERIFY(!dlg.txtData->isEnabled());
        dlg.lstCustomPersonalInfo->setCurrentRow(0); // Badge
        QVERIFY(dlg.txtData->isEnabled());
        // Key events act like a user's typing. setText would not do here, because QLineEdit sends
        // textEdited only for edits made by the user.
        QTest::keyClicks(dlg.txtData, QStringLiteral("B-17"));
        dlg.lstCustomPersonalInfo->setCurrentRow(1); // Contact, stored value shown
        QCOMPARE(dlg.txtData->text(), QStringLiteral("Kim 555-0101"));
        // B-17 is in no table yet, so it can only come back from what the dialog has kept.
        dlg.lstCustomPersonalInfo->setCurrentRow(0);
        QCOMPARE(dlg.txtData->text(), QStringLiteral("B-17"));
        dlg.lstCustomPersonalInfo->setCurrentRow(1);
        dlg.txtData->selectAll();
        QTest::keyClick(dlg.txtData, Qt::Key_Delete); // cleared: stored as empty text
        dlg.lstCustomPersonalInfo->setCurrentRow(0);
        QCOMPARE(dlg.txtData->text(), QStringLiteral("B-17"));
        // Nothing is written before OK.
        QCOMPARE(countRows(db, QStringLiteral("CustomPersonalData"), QStringLiteral("101")), 1);
        dlg.cmdOK->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));

        // Gives a null value when the field has no row, which is how a missing value and an empty
        // one are told apart below.
        auto value = [&](int field) {
            return db.scalar(
                QStringLiteral("SELECT Data FROM CustomPersonalData WHERE UserId = '101' "
                               "AND PersonalInfoId = ?"),
                {field});
        };
        QCOMPARE(value(badge).toString(), QStringLiteral("B-17"));
        // Clearing a value keeps its row with empty text. The string comparison alone would not
        // show this, since a null value also turns into an empty string.
        QVERIFY(!value(contact).isNull());
        QCOMPARE(value(contact).toString(), QString());
        // Badge was inserted and Contact updated, which makes 2. Locker was never edited and gets
        // no row.
        QCOMPARE(countRows(db, QStringLiteral("CustomPersonalData"), QStringLiteral("101")), 2);
    }

    void cancelWritesNoValues_data() { addEngineRows(); }
    // The counterpart of OK: a value is typed in the same way, but Cancel drops it from
    // PendingValues and the table stays empty.
    void cancelWritesNoValues()
    {
        ZEL_SCRATCH(scratch);
        {
            auto db = scratch.open();
            setUserDigits(*db, 3);
            addEmployee(*db, QStringLiteral("101"), QStringLiteral("Abel"));
            addPersonalField(*db, QStringLiteral("Badge"));
        }
        MessageScript script;
        auto main = openMain(scratch);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kEmployeesTab);
        control<QListWidget>(*main, "lstUserNames")->setCurrentRow(0);
        frmAddEditUser dlg(main->database(), *main->employeesTab()->employees(), main.get());
        main->employeesTab()->follow(dlg);
        dlg.sMode = QStringLiteral("Edit");
        dlg.LoadForm();
        dlg.FillFromEmployee();
        dlg.lstCustomPersonalInfo->setCurrentRow(0);
        // The value has to be typed and pending before Cancel, or the empty table would prove
        // nothing.
        QTest::keyClicks(dlg.txtData, QStringLiteral("B-17"));
        dlg.cmdCancel->click();
        QVERIFY(dlg.PendingValues.isEmpty());
        QCOMPARE(countRows(main->database(), QStringLiteral("CustomPersonalData"),
                           QStringLiteral("101")),
                 0);
    }

    void deleteFieldRemovesEveryValue_data() { addEngineRows(); }
    // Deleting a field takes its values away from every employee but leaves the other field's
    // values alone.
    void deleteFieldRemovesEveryValue()
    {
        ZEL_SCRATCH(scratch);
        int badge = 0;
        int contact = 0;
        {
            auto db = scratch.open();
            setUserDigits(*db, 3);
            badge = addPersonalField(*db, QStringLiteral("Badge"));
            contact = addPersonalField(*db, QStringLiteral("Contact"));
            // Two employees with two fields each make 4 rows, 2 for each field, so both a delete
            // that stops at one employee and one that takes too much would show.
            for (const char* id : {"101", "102"}) {
                addEmployee(*db, QLatin1String(id), QStringLiteral("E") + QLatin1String(id));
                for (int f : {badge, contact})
                    db->execute(
                        QStringLiteral("INSERT INTO CustomPersonalData (UserId, PersonalInfoId, "
                                       "Data) VALUES (?, ?, 'v')"),
                        {QLatin1String(id), f});
            }
        }
        MessageScript script;
        auto main = openMain(scratch);
        Database& db = main->database();
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kEmployeesTab);
        control<QListWidget>(*main, "lstPersonalInfo")->setCurrentRow(0);
        // With no reply queued the question is answered No, and the text and title of that single
        // message are checked before the real delete.
        control<QPushButton>(*main, "cmdDeletePersonalInfoField")->click(); // No
        QCOMPARE(script.texts(),
                 QStringList{QStringLiteral("Are you sure that you want to Delete 'Badge'?")});
        QCOMPARE(script.shown[0].title, QStringLiteral("Confirm"));
        script.answer(kAnswerFirst);
        control<QPushButton>(*main, "cmdDeletePersonalInfoField")->click();
        auto count = [&](int field) {
            return db
                .scalar(QStringLiteral(
                            "SELECT COUNT(*) FROM CustomPersonalData WHERE PersonalInfoId = ?"),
                        {field})
                .toInt();
        };
        // Badge goes from 2 rows to 0 while Contact keeps its 2, one for each employee.
        QCOMPARE(count(badge), 0);
        QCOMPARE(count(contact), 2);
        QCOMPARE(control<QListWidget>(*main, "lstPersonalInfo")->count(), 1);
        QCOMPARE(control<QListWidget>(*main, "lstPersonalInfo")->item(0)->text(),
                 QStringLiteral("Contact"));
        QCOMPARE(control<QListWidget>(*main, "lstPersonalInfo")->currentRow(),
                 0); // the previous index, moved up
    }
};

ZEL_TEST_MAIN_UI(TestPersonal)
#include "tst_personal.moc"
