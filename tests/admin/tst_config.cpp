// The configuration tab and the employee ID rewrite.
#include "Doubles.h"
#include "TestMain.h"

#include "AdminFixture.h"

#include "AdminLogic.h"
#include "AuditSupport.h"
#include "DateTime.h"
#include "SiteTime.h"
#include "TestSupport.h"
#include "TimeCalc.h"
#include "VMessage.h"
#include "frmEmployeeDigits.h"
#include "frmMain.h"

#include "ConfigurationTab.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimeZone>

using namespace workplace;

namespace {
// Drives the configuration tab through its widgets and checks both what the tab shows and what
// lands in the Config row. The tests that open the window go the same way: open a scratch
// database, set up a MessageScript to record what the user is told, call openMain, select the tab,
// move counters or type, click cmdSave, then read the database back. The tests of the ID length
// put employees in before the window opens, and check that these five tables follow the length
// together or stay as they were. One of them calls changeUserIds directly, without a window.
const QStringList kIdTables = {QStringLiteral("UserInfo"), QStringLiteral("Template"),
                               QStringLiteral("HoursWorked"), QStringLiteral("CustomPersonalData"),
                               QStringLiteral("UserSchedule")};

// Compared as a whole string against script.texts(), so it has to match the program's question
// character for character, the double space included. Comparing the whole list also shows that no
// other message appeared.
const QString kRaise = QStringLiteral(
    "You are about to change EVERY Employee's ID number.  Changes made are permenant.  Continue?");

// Stores a length of 3 and two employees whose IDs have that length, with rows in the tables that
// carry the ID. The second employee is there so that a rewrite that mixes up or merges employees
// shows in the counts.
void seedThreeDigitEmployees(Database& db)
{
    setUserDigits(db, 3);
    // Made before the loop because both employees' rows need the number of this field.
    const int field = addPersonalField(db, QStringLiteral("Badge"));
    for (const char* id : {"123", "456"}) {
        addEmployee(db, QLatin1String(id), QStringLiteral("E") + QLatin1String(id));
        addEmployeeRows(db, QLatin1String(id), field);
    }
}
} // namespace

// Qt Test runs each slot once per row of the slot with the same name and _data at its end. A
// failed QCOMPARE or QVERIFY returns from its function at once, so cleaning up has to rest on
// destructors and scope guards, not on last lines.
class TestConfig : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every data row, so that settings left by one row do not reach the next.
    void init() { resetAdminSettings(); }

    void examples_data()
    {
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("example");
        QTest::newRow("1") << 1 << QStringLiteral("1");
        // The digits count 1 to 9, go on with 0 and start again: place 10 shows 0, place 11 shows
        // 1 and place 12 shows 2.
        QTest::newRow("12") << 12 << QStringLiteral("123456789012");
        // Twenty digits of this pattern are more than a signed 64-bit number can hold, so the
        // example cannot come from such a number.
        QTest::newRow("20") << 20 << QStringLiteral("12345678901234567890");
    }
    void examples()
    {
        QFETCH(int, digits);
        QFETCH(QString, example);
        QCOMPARE(sDigitExample(digits), example);
    }

    void roundingExample_data() { addEngineRows(); }
    // Follows the example time through the tab: vsbRoundExample gives its minute, vsbRoundTimes
    // the step, and lblRoundEx2 the rounded result.
    void roundingExample()
    {
        ZEL_SCRATCH(scratch);
        MessageScript script;
        auto main = openMain(scratch);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kConfigurationTab);
        QCOMPARE(control<QLabel>(*main, "lblRoundEx1")->text(), QStringLiteral("11:23"));
        QCOMPARE(control<QScrollBar>(*main, "vsbRoundTimes")->value(), 15);
        const QString expected = DateFormat::hhmm24(dRoundTime(DateTime::fromTime(11, 23), 15));
        QCOMPARE(control<QLabel>(*main, "lblRoundEx2")->text(), expected);
        // Pins the rounding itself, since the label and the expected text could otherwise be wrong
        // in the same way. With a step of 15, 11:23 is 8 minutes after 11:15 and 7 before 11:30,
        // so it goes up.
        QCOMPARE(expected, QStringLiteral("11:30"));
        // A step of 0 means no rounding: the second label repeats 11:23.
        control<QScrollBar>(*main, "vsbRoundTimes")->setValue(0);
        QCOMPARE(control<QLabel>(*main, "lblRoundEx2")->text(), QStringLiteral("11:23"));
        control<QScrollBar>(*main, "vsbRoundExample")->setValue(5);
        QCOMPARE(control<QLabel>(*main, "lblRoundEx1")->text(), QStringLiteral("11:05"));
        QCOMPARE(control<QLabel>(*main, "lblEmployeeDigitsEx")->text(), QStringLiteral("123"));
        // The Up key (like the upper arrow) counts up on every counter of the tab.
        for (const char* name : {"vsbRoundExample", "vsbRoundTimes", "vsbEmployeeDigits",
                                 "vsbHoursForLunch", "vsbTardyMinutes"}) {
            auto* bar = control<QScrollBar>(*main, name);
            const int before = bar->value();
            QTest::keyClick(bar, Qt::Key_Up);
            // A plain vertical QScrollBar lowers its value on Up, so this fails for a counter that
            // loses its reversed direction. It also needs each counter to stand below its maximum
            // here.
            QCOMPARE(bar->value(), before + 1);
        }
        // The key press has to reach the label too: the minute was set to 5 above and one step
        // makes it 6.
        QCOMPARE(control<QLabel>(*main, "lblRoundEx1")->text(), QStringLiteral("11:06"));
    }

    void defaultButtonMarksWithoutWriting_data() { addEngineRows(); }
    // The button only changes what the tab shows. The column keeps its 0 while the counter already
    // stands at 5, and cmdSave is what carries the 5 into Config.
    void defaultButtonMarksWithoutWriting()
    {
        ZEL_SCRATCH(scratch);
        MessageScript script;
        auto main = openMain(scratch);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kConfigurationTab);
        control<QPushButton>(*main, "cmdDefault")->click();
        QCOMPARE(control<QScrollBar>(*main, "vsbTardyMinutes")->value(), 5);
        QVERIFY(control<QPushButton>(*main, "cmdSave")->isEnabled());
        QCOMPARE(main->database().scalar(QStringLiteral("SELECT TardyMinutes FROM Config")).toInt(),
                 0);
        control<QPushButton>(*main, "cmdSave")->click();
        QCOMPARE(main->database().scalar(QStringLiteral("SELECT TardyMinutes FROM Config")).toInt(),
                 5);
        // The tardiness survives a restart.
        main.reset();
        // The first window is destroyed before this one opens, so the 5 shown below can only have
        // been read back from storage.
        main = openMain(scratch);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kConfigurationTab);
        QCOMPARE(control<QScrollBar>(*main, "vsbTardyMinutes")->value(), 5);
    }

    // The site's zone and clock tolerance: what is refused says why and writes nothing; what is
    // saved is audited, counts at once in this program and is shown again after a restart.
    void siteSettings_data() { addEngineRows(); }
    void siteSettings()
    {
        ZEL_SCRATCH(scratch);
        MessageScript script;
        const QTimeZone before = site::zone();
        // Saving the tab changes the zone of the whole process, not only of this window. The guard
        // puts the old one back even when a failed check leaves the function early, so later tests
        // keep their zone.
        auto restore = qScopeGuard([&] { site::setZone(before); });
        auto main = openMain(scratch);
        Database& db = main->database();
        const QString stored =
            db.scalar(QStringLiteral("SELECT SiteTimeZone FROM Config")).toString();
        QVERIFY(!stored.isEmpty());
        // The test later saves America/New_York and looks for the change in the audit. With that
        // zone already stored there would be no change to find.
        QVERIFY(stored != QLatin1String("America/New_York"));
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kConfigurationTab);
        auto* zone = control<QComboBox>(*main, "cboSiteTimeZone");
        auto* skew = control<QLineEdit>(*main, "txtClockSkew");
        auto* save = control<QPushButton>(*main, "cmdSave");
        QCOMPARE(zone->currentText(), stored);
        // The box takes typed text as well as a choice from the list, which is how the unknown and
        // empty names below get in.
        QVERIFY(zone->isEditable());
        QVERIFY(zone->findText(QStringLiteral("Europe/Berlin")) >= 0);
        QCOMPARE(skew->text(), QString());
        QVERIFY(!save->isEnabled());

        // Each case breaks one rule only: the zone cases leave the tolerance empty, which is
        // allowed, and the tolerance cases use a valid zone. 0 and 1441 lie just outside the two
        // ends of the range, and 2.5 lies inside it but is not whole.
        const struct
        {
            const char* zone;
            const char* skew;
            const char* says;
        } refused[] = {{"Mars/Olympus_Mons", "", "\"Mars/Olympus_Mons\" is not a time zone"},
                       {"", "", "\"\" is not a time zone"},
                       {"America/New_York", "0", "whole number from 1 to 1440"},
                       {"America/New_York", "1441", "whole number from 1 to 1440"},
                       {"America/New_York", "2.5", "whole number from 1 to 1440"}};
        const int audited = auditsupport::auditLines(db).size();
        for (const auto& c : refused) {
            zone->lineEdit()->clear();
            QTest::keyClicks(zone->lineEdit(), QLatin1String(c.zone));
            skew->clear();
            QTest::keyClicks(skew, QLatin1String(c.skew));
            // Wrong input does not disable the button; it is checked when the button is clicked.
            QVERIFY(save->isEnabled());
            const int shown = script.shown.size();
            save->click();
            // Exactly one message per refused click, so a case that is refused twice or passes
            // silently fails here.
            QCOMPARE(script.shown.size(), shown + 1);
            QVERIFY2(script.shown.last().text.contains(QLatin1String(c.says)),
                     qPrintable(script.shown.last().text));
            // The tab keeps its unsaved state after a refusal, so the user can correct the entry
            // and save again.
            QVERIFY(main->configurationTab()->isDirty());
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT SiteTimeZone FROM Config")).toString(), stored);
        // A refused save leaves no audit line either; the count is the one taken before the five
        // cases.
        QCOMPARE(auditsupport::auditLines(db).size(), audited);

        zone->setCurrentIndex(zone->findText(QStringLiteral("America/New_York")));
        skew->clear();
        QTest::keyClicks(skew, QStringLiteral("5"));
        const int shown = script.shown.size();
        save->click();
        // A save that goes through says nothing, so the number of messages stays the same.
        QCOMPARE(script.shown.size(), shown);
        QVERIFY(!main->configurationTab()->isDirty());
        QCOMPARE(db.scalar(QStringLiteral("SELECT SiteTimeZone FROM Config")).toString(),
                 QStringLiteral("America/New_York"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT ClockSkewMinutes FROM Config")).toInt(), 5);
        // Checked before the restart: the save itself has to switch the running program to the new
        // zone.
        QCOMPARE(site::zone().id(), QByteArray("America/New_York"));
        const QStringList log = auditsupport::auditLines(db);
        // Both settings changed in one save, which gives one audit line and not one per column.
        // The line holds each change as a pair of old and new value.
        QCOMPARE(log.size(), audited + 1);
        QVERIFY2(log.last().contains(
                     QStringLiteral("\"SiteTimeZone\":[\"%1\",\"America/New_York\"]").arg(stored)),
                 qPrintable(log.last()));
        // The old value is null and not 0 because no tolerance was stored before, and the new one
        // is a number without quotes.
        QVERIFY2(log.last().contains(QLatin1String("\"ClockSkewMinutes\":[null,5]")),
                 qPrintable(log.last()));

        // Shown again after a restart; an emptied tolerance is stored as none (the default).
        main.reset();
        // The process still has the zone from the save. Putting the earlier one back means that
        // New York can only return by being read from Config when the window opens.
        site::setZone(before);
        main = openMain(scratch);
        QCOMPARE(site::zone().id(), QByteArray("America/New_York"));
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kConfigurationTab);
        zone = control<QComboBox>(*main, "cboSiteTimeZone");
        skew = control<QLineEdit>(*main, "txtClockSkew");
        QCOMPARE(zone->currentText(), QStringLiteral("America/New_York"));
        QCOMPARE(skew->text(), QStringLiteral("5"));
        skew->selectAll();
        QTest::keyClick(skew, Qt::Key_Backspace);
        control<QPushButton>(*main, "cmdSave")->click();
        QVERIFY(main->database()
                    .scalar(QStringLiteral("SELECT ClockSkewMinutes FROM Config"))
                    .isNull());
    }

    void raisingAnsweredNoKeepsLength_data() { addEngineRows(); }
    // No answer is scripted for the question, and the program has to take that as a refusal. The
    // refusal drops the whole save, not only the new length, and the tab goes back to the stored
    // values.
    void raisingAnsweredNoKeepsLength()
    {
        ZEL_SCRATCH(scratch);
        seedThreeDigitEmployees(*scratch.open());
        MessageScript script;
        auto main = openMain(scratch);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kConfigurationTab);
        control<QScrollBar>(*main, "vsbEmployeeDigits")->setValue(5);
        // A second change with no link to the IDs. It shows that the timeout is given up too: 22
        // is not written and 15 stays.
        control<QScrollBar>(*main, "hsbTimeout")->setValue(22);
        control<QPushButton>(*main, "cmdSave")->click();
        QCOMPARE(script.texts(), QStringList{kRaise});
        QCOMPARE(script.shown[0].title, QStringLiteral("Change Employee Digits"));
        Database& db = main->database();
        QCOMPARE(db.scalar(QStringLiteral("SELECT UserDigits FROM Config")).toInt(), 3);
        QCOMPARE(db.scalar(QStringLiteral("SELECT TimeoutInterval FROM Config")).toInt(), 15);
        QCOMPARE(control<QScrollBar>(*main, "vsbEmployeeDigits")->value(),
                 3); // the tab was reloaded
        QCOMPARE(control<QScrollBar>(*main, "hsbTimeout")->value(), 15);
        QCOMPARE(countRows(db, QStringLiteral("UserInfo"), QStringLiteral("123")), 1);
    }

    // Crosses each engine with both sides of padding. Going from 3 to 5 digits adds two zeros, so
    // 123 becomes 00123 on the left and 12300 on the right.
    void paddingRewritesEveryTable_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("left");
        QTest::addColumn<QString>("newId");
        QTest::addColumn<QString>("example");
        for (const QString& e : ScratchDatabase::engines()) {
            QTest::newRow(qPrintable(e + QStringLiteral(":left")))
                << e << true << QStringLiteral("00123") << QStringLiteral("00123");
            QTest::newRow(qPrintable(e + QStringLiteral(":right")))
                << e << false << QStringLiteral("12300") << QStringLiteral("12300");
        }
    }
    // Goes the full way of a raise: Save asks the question, the first answer opens the dialog for
    // the side, and OK there rewrites the IDs and stores the new length with the rest of the tab.
    void paddingRewritesEveryTable()
    {
        QFETCH(QString, engine);
        QFETCH(bool, left);
        QFETCH(QString, newId);
        QFETCH(QString, example);
        ScratchDatabase scratch(engine);
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        seedThreeDigitEmployees(*scratch.open());
        MessageScript script;
        auto main = openMain(scratch);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kConfigurationTab);
        control<QScrollBar>(*main, "vsbEmployeeDigits")->setValue(5);
        control<QScrollBar>(*main, "vsbHoursForLunch")->setValue(6);
        script.answer(kAnswerFirst);
        QString shownExample;
        // Set up before the click on Save, because the dialog is opened and answered inside that
        // click.
        onDialog<frmEmployeeDigits>([&](frmEmployeeDigits* d) {
            QCOMPARE(d->lblEx1->text(), QStringLiteral("123"));
            (left ? d->optLeft : d->optRight)->click();
            // Copied out so that it can be checked after the dialog has gone. If the dialog never
            // opens the text stays empty and the comparison below fails.
            shownExample = d->lblEx2->text();
            d->cmdOK->click();
        });
        control<QPushButton>(*main, "cmdSave")->click();
        QCOMPARE(shownExample, example);
        QCOMPARE(script.texts(), QStringList{kRaise});
        Database& db = main->database();
        QCOMPARE(db.scalar(QStringLiteral("SELECT UserDigits FROM Config")).toInt(), 5);
        QCOMPARE(db.scalar(QStringLiteral("SELECT HoursForLunch FROM Config")).toInt(), 6);
        // Both counts are needed: one row under the new ID shows that it arrived, none under the
        // old one shows that it was moved and not copied.
        for (const QString& table : kIdTables) {
            QCOMPARE(countRows(db, table, newId), 1);
            QCOMPARE(countRows(db, table, QStringLiteral("123")), 0);
        }
        // The other employee's records still belong to that employee.
        const QString other = left ? QStringLiteral("00456") : QStringLiteral("45600");
        for (const QString& table : kIdTables)
            QCOMPARE(countRows(db, table, other), 1);
        QCOMPARE(control<QScrollBar>(*main, "vsbEmployeeDigits")->value(), 5);
    }

    void cancelledRewriteChangesNoId_data() { addEngineRows(); }
    // Answers the question with yes but cancels the dialog that follows. Neither the length nor an
    // ID may have changed by then, so the rewrite must wait for OK.
    void cancelledRewriteChangesNoId()
    {
        ZEL_SCRATCH(scratch);
        seedThreeDigitEmployees(*scratch.open());
        MessageScript script;
        auto main = openMain(scratch);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kConfigurationTab);
        control<QScrollBar>(*main, "vsbEmployeeDigits")->setValue(12);
        script.answer(kAnswerFirst);
        QString oldExample;
        QString newExample;
        onDialog<frmEmployeeDigits>([&](frmEmployeeDigits* d) {
            oldExample = d->lblEx1->text();
            newExample = d->lblEx2->text();
            d->cmdCancel->click();
        });
        control<QPushButton>(*main, "cmdSave")->click();
        QCOMPARE(oldExample, QStringLiteral("123"));
        // No side was clicked, so left is the choice the dialog starts with: nine zeros and 123
        // make the twelve digits.
        QCOMPARE(newExample, QStringLiteral("000000000123"));
        Database& db = main->database();
        QCOMPARE(db.scalar(QStringLiteral("SELECT UserDigits FROM Config")).toInt(), 3);
        for (const QString& table : kIdTables)
            QCOMPARE(countRows(db, table, QStringLiteral("123")), 1);
    }

    void refusedRewriteRollsBack_data() { addEngineRows(); }
    // Calls changeUserIds directly while another connection is in its way. The rewrite spans
    // several tables and two employees, and has to take effect as a whole or not at all.
    void refusedRewriteRollsBack()
    {
        ZEL_SCRATCH(scratch);
        seedThreeDigitEmployees(*scratch.open());
        auto db = scratch.open(300);
        // A station holds one clock record while the IDs are rewritten.
        auto station = scratch.open();
        // The update below sets a column to itself: it changes no data, but it is a write, so this
        // connection holds its lock until the rollback.
        QVERIFY(station->beginWrite());
        QVERIFY(station->execute(
            QStringLiteral("UPDATE HoursWorked SET Paid = Paid WHERE UserId = '456'")));
        const WriteResult r = changeUserIds(*db, 3, 5, true);
        QVERIFY(!r.ok);
        station->rollback();
        QCOMPARE(db->scalar(QStringLiteral("SELECT UserDigits FROM Config")).toInt(), 3);
        // Employee 123 is checked as well as 456. The station's update names only 456, so the
        // rewrite may have got through 123 before it was stopped, and that part has to be undone
        // too.
        for (const QString& table : kIdTables) {
            QCOMPARE(countRows(*db, table, QStringLiteral("123")), 1);
            QCOMPARE(countRows(*db, table, QStringLiteral("456")), 1);
        }
    }

    void loweringTheLength_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("employees");
        for (const QString& e : ScratchDatabase::engines()) {
            QTest::newRow(qPrintable(e + QStringLiteral(":with employees"))) << e << true;
            QTest::newRow(qPrintable(e + QStringLiteral(":without"))) << e << false;
        }
    }
    // Going from 5 to 2 digits is refused once there is an employee, whose ID 12345 would no
    // longer fit. With no employees the shorter length is stored without a message.
    void loweringTheLength()
    {
        QFETCH(QString, engine);
        QFETCH(bool, employees);
        ScratchDatabase scratch(engine);
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        {
            // The block closes this connection before the window opens its own.
            auto db = scratch.open();
            setUserDigits(*db, 5);
            if (employees)
                addEmployee(*db, QStringLiteral("12345"), QStringLiteral("Abel"));
        }
        MessageScript script;
        auto main = openMain(scratch);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kConfigurationTab);
        control<QScrollBar>(*main, "vsbEmployeeDigits")->setValue(2);
        control<QScrollBar>(*main, "hsbTimeout")->setValue(9);
        control<QPushButton>(*main, "cmdSave")->click();
        Database& db = main->database();
        if (employees) {
            QCOMPARE(script.texts(), QStringList{QStringLiteral(
                                         "You cannot decrease the number of Employee Digits.")});
            QCOMPARE(db.scalar(QStringLiteral("SELECT UserDigits FROM Config")).toInt(), 5);
            // The counter returns to the stored 5, so the tab does not go on showing a length that
            // was refused.
            QCOMPARE(control<QScrollBar>(*main, "vsbEmployeeDigits")->value(), 5);
        } else {
            QVERIFY(script.shown.isEmpty());
            QCOMPARE(db.scalar(QStringLiteral("SELECT UserDigits FROM Config")).toInt(), 2);
        }
        // The rest of the tab is written either way.
        QCOMPARE(db.scalar(QStringLiteral("SELECT TimeoutInterval FROM Config")).toInt(), 9);
        // Nothing is left to save even after the refusal. This differs from answering No to a
        // raise, where the other changes are dropped instead of written.
        QVERIFY(!control<QPushButton>(*main, "cmdSave")->isEnabled());
    }

    void refusedSaveKeepsMarks_data() { addEngineRows(); }
    // A save stopped by another program's lock must lose nothing the user entered. Once the lock
    // is gone, the same button writes the same value without any retyping.
    void refusedSaveKeepsMarks()
    {
        ZEL_SCRATCH(scratch);
        MessageScript script;
        auto main = openMain(scratch);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kConfigurationTab);
        control<QScrollBar>(*main, "hsbTimeout")->setValue(11);
        auto station = scratch.open();
        QVERIFY(station->beginWrite());
        // Sets a column to itself, only to hold the Config row against the save.
        QVERIFY(station->execute(QStringLiteral("UPDATE Config SET RoundTimesTo = RoundTimesTo")));
        control<QPushButton>(*main, "cmdSave")->click();
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(script.shown[0].title, QStringLiteral("Error"));
        QVERIFY(main->configurationTab()->isDirty());
        QVERIFY(control<QPushButton>(*main, "cmdSave")->isEnabled());
        station->rollback();
        control<QPushButton>(*main, "cmdSave")->click();
        // Still the one message from the first try, so the second save went through silently.
        QCOMPARE(script.shown.size(), 1);
        QVERIFY(!main->configurationTab()->isDirty());
        QCOMPARE(
            main->database().scalar(QStringLiteral("SELECT TimeoutInterval FROM Config")).toInt(),
            11);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it; otherwise its meta-object code would be missing when linking.
ZEL_TEST_MAIN_UI(TestConfig)
#include "tst_config.moc"
