// The station window driven through its controls.
#include "Devices.h"
#include "Doubles.h"
#include "EmployeeNames.h"
#include "ItemViews.h"
#include "PunchLogic.h"
#include "Settings.h"
#include "StationFunctions.h"
#include "StationUi.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "VMessage.h"
#include "Workplace.h"
#include "frmZelpunch.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <utility>

using namespace workplace;

namespace {

// One station over its own connection, with recorders for beeps and Num Lock.
struct Station
{
    // The window is built over *db, so the connection is declared first: members are destroyed in
    // reverse order, and the window is gone before its connection closes.
    std::unique_ptr<Database> db;
    std::unique_ptr<frmZelpunch> form;

    // Opens the connection and builds the window but does not load it, so a test can fill the
    // tables through db first. FormLoad refuses a database without a usable Config row, which is
    // why fillStation comes before load() in the tests.
    explicit Station(const ScratchDatabase& scratch) : db(scratch.open())
    {
        form = std::make_unique<frmZelpunch>(*db);
        form->setBeepPause(0);
    }
    // Loads and shows the station, as the program does: the keypad types into visible boxes only.
    bool load()
    {
        // A refused FormLoad leaves the window unshown and returns false; callers wrap load() in
        // QVERIFY so that a test stops there instead of typing into a station that never started.
        if (!form->FormLoad())
            return false;
        form->ShowStation();
        return true;
    }
    // Clicks the on-screen buttons one by one, so it is the station and not the test that decides
    // which box receives each digit. Pass decimal digits only: digitValue() is -1 for any other
    // character, which as a size_t would index far outside the button array.
    void keypad(const QString& digits)
    {
        for (QChar c : digits)
            QTest::mouseClick(ui(*form).NumKeyPad[size_t(c.digitValue())], Qt::LeftButton);
    }
    QString selectedName() const { return itemview::selectedText(ui(*form).lstName); }
};

// Puts the recorders in place for the life of the object. Tests declare it after the Station, so
// it goes first and the global pointers are back to null before the recorders they pointed at are
// destroyed.
struct Recorders
{
    RecordingBeeper beeper;
    RecordingKeyboardState keyboard;
    Recorders()
    {
        Beeper::setInstance(&beeper);
        KeyboardState::setInstance(&keyboard);
    }
    ~Recorders()
    {
        Beeper::setInstance(nullptr);
        KeyboardState::setInstance(nullptr);
    }
};

// Runs f on the next modal window once it is up (the caller then opens it).
template <typename F> void whenModal(F f)
{
    QTimer::singleShot(0, qApp, [f] {
        QWidget* w = QApplication::activeModalWidget();
        QVERIFY(w);
        f(w);
    });
}

// Answers like MessageScript and runs an action while the first Retry/Cancel question waits,
// as another station would act while this one waits at the question.
struct ScriptWithAction : MessageScript
{
    // Set by the test just before the punch. It is empty again once it has run, so a test can
    // check afterwards that the question really was asked.
    std::function<void()> whileAsking;
    int respond(const QString& text, const QString& title, int style, int timeoutMs,
                bool system) override
    {
        // The exchange empties the member before the call, so the action runs once however many
        // Retry/Cancel questions follow. It finishes before the base class gives the scripted
        // answer, so a Retry already meets the changed database.
        if (style == kRetryCancel && whileAsking)
            std::exchange(whileAsking, nullptr)();
        return MessageScript::respond(text, title, style, timeoutMs, system);
    }
};

// The employee as the other station passes it to PunchLogic::clockOut, filled in by hand because
// no window has read it from the database. With lunchPunchOut false, the clock-out at 12:01 of a
// record opened at 8:00 is expected to store 241 minutes.
PunchEmployee employee105()
{
    PunchEmployee e;
    e.userId = QStringLiteral("105");
    e.lunchPunchOut = false;
    return e;
}

} // namespace

// Every test builds its own scratch database and window, so none depends on what an earlier one
// stored there. The usual order is database, station, fixture rows, recorders and scripted
// messages, set clock, then load(): the message script has to be in place before anything can open
// a message.
class TestStation : public QObject
{
    Q_OBJECT
private slots:
    // An empty configSql means that no Config row is inserted at all. The last row leaves
    // UserDigits out of the INSERT, and the Null has to be reported just like a stored 0.
    void startupChecks_data()
    {
        QTest::addColumn<QString>("configSql");
        QTest::addColumn<QString>("message");
        QTest::newRow("no Config row") << QString() << "The data file is corrupted.";
        QTest::newRow("UserDigits 0")
            << "INSERT INTO Config (UserDigits) VALUES (0)"
            << "Number of Employee digits in Config Table is 0.  Unable to run program.";
        QTest::newRow("UserDigits Null")
            << "INSERT INTO Config (TardyMinutes) VALUES (5)"
            << "Number of Employee digits in Config Table is 0.  Unable to run program.";
    }
    // Each unusable configuration has to make FormLoad return false after exactly one message. The
    // window is built directly instead of through Station, because it is never meant to be shown.
    void startupChecks()
    {
        QFETCH(QString, configSql);
        QFETCH(QString, message);
        ScratchDatabase scratch;
        auto db = scratch.open();
        if (!configSql.isEmpty())
            QVERIFY(db->execute(configSql));
        MessageScript script;
        frmZelpunch form(*db);
        QVERIFY(!form.FormLoad());
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(script.shown[0].text, message);
        QCOMPARE(script.shown[0].title, QStringLiteral("Norvane Time and Attendance"));
        QCOMPARE(script.shown[0].timeoutMs, 0);
    }

    // The state before anyone has typed: with no employee chosen there is nothing to clock, so the
    // clock button is disabled and has no caption, and the password box and both per-employee menu
    // entries are off. The function button stays usable.
    void screenAtStart()
    {
        ScratchDatabase scratch;
        Station s(scratch);
        fillStation(*s.db);
        ClockScope clock(monday(9, 5));
        QVERIFY(s.load());
        frmZelpunch& f = *s.form;
        QCOMPARE(f.windowTitle(), QStringLiteral("Zelmora Zelpunch"));
        QCOMPARE(ui(f).lblDate->text(), QStringLiteral("Monday, Jan 12 2026"));
        QCOMPARE(ui(f).lblTime->text(), QStringLiteral("9:05 AM"));
        // The fixture's eight employees, sorted by name. The first row is one of two people called
        // "Adams, Ann", which other tests use to tell a choice by ID from a choice by name.
        QCOMPARE(itemview::count(ui(f).lstName), 8);
        QCOMPARE(itemview::text(ui(f).lstName, 0), QStringLiteral("Adams, Ann"));
        QVERIFY(!ui(f).cmdClockInOut->isEnabled());
        QCOMPARE(ui(f).cmdClockInOut->text(), QString());
        QVERIFY(ui(f).cmdFunction->isEnabled());
        QVERIFY(!ui(f).txtPassword->isEnabled());
        QVERIFY(!ui(f).mnuReviewHours->isEnabled());
        QVERIFY(!ui(f).mnuViewSchedule->isEnabled());
        const QStringList entries{"Employee &Status", "&Review Hours",      "&View Schedule",
                                  "&Enroll Finger",   "Refresh &Name List", "E&xit"};
        QStringList seen;
        for (QAction* a : ui(f).mnuFunction->actions())
            seen << a->text();
        QCOMPARE(seen, entries);
        for (int n = 0; n <= 9; ++n)
            QVERIFY(f.findChild<QPushButton*>(QStringLiteral("NumKeyPad(%1)").arg(n)));
        QVERIFY(f.findChild<QLabel*>(QStringLiteral("Label4")));
        // The interval depends on the second at which the station starts, so only its range is
        // checked. More than 30 seconds would let the time shown fall behind by more than half a
        // minute; zero would make the timer fire without pause.
        QVERIFY(ui(f).tmrDateTime->interval() > 0 && ui(f).tmrDateTime->interval() <= 30000);
    }

    // The whole punch on the keypad: ID, password, clock in; later clock out.
    void clockInThenOutOnTheKeypad()
    {
        // Follows one employee through both halves of a punch in the same window, which also shows
        // that the first punch leaves the station ready for the next person.
        ScratchDatabase scratch;
        Station s(scratch);
        fillStation(*s.db);
        Recorders rec;
        MessageScript script;
        ClockScope clock(monday(8, 5));
        QVERIFY(s.load());
        frmZelpunch& f = *s.form;

        // The third digit completes the ID, since the fixture's IDs have three. That alone selects
        // the employee, reads whether a record is open and sets the button's caption; no Enter is
        // needed.
        s.keypad(QStringLiteral("101"));
        QCOMPARE(ui(f).txtUserId->text(), QStringLiteral("101"));
        // Two employees share the name; the one whose ID was typed is selected.
        QCOMPARE(itemview::currentRow(ui(f).lstName), 0);
        QCOMPARE(s.selectedName(), QStringLiteral("Adams, Ann"));
        QCOMPARE(ui(f).cmdClockInOut->text(), QStringLiteral("Clock In"));
        QVERIFY(ui(f).txtPassword->isEnabled());
        QVERIFY(!ui(f).cboUseFinger->isEnabled());
        QVERIFY(ui(f).mnuReviewHours->isEnabled());

        // The same buttons now fill the password box: once an employee is selected, keypad digits
        // no longer go to the ID, which has to stay at 101.
        s.keypad(QStringLiteral("1234"));
        QCOMPARE(ui(f).txtPassword->text(), QStringLiteral("1234"));
        QCOMPARE(ui(f).txtUserId->text(), QStringLiteral("101"));
        QCOMPARE(rec.beeper.count, 7); // every keypad press beeps
        QTest::mouseClick(ui(f).cmdClockInOut, Qt::LeftButton);

        // Seven presses, three for the ID and four for the password, and one more beep for the
        // successful punch. A refused punch gives three beeps, as the next two tests show.
        QCOMPARE(rec.beeper.count, 8);
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(script.shown[0].text, QStringLiteral("Clocked IN Successfully!"));
        QCOMPARE(script.shown[0].title, QStringLiteral("Confirmation"));
        QCOMPARE(script.shown[0].style, int(kInform));
        QCOMPARE(script.shown[0].timeoutMs, 3000);
        QCOMPARE(openRecords(*s.db, QStringLiteral("101")), 1);
        QSqlQuery q;
        QVERIFY(s.db->query(q, QStringLiteral("SELECT TimeIn, Tardy, Paid FROM HoursWorked")));
        QVERIFY(q.next());
        QCOMPARE(DateTime::fromVariant(q.value(0))->toDbString(), monday(8, 5).toDbString());
        QCOMPARE(q.value(1).toBool(), false); // 5 minutes over, TardyMinutes 5
        QCOMPARE(q.value(2).toBool(), true);
        // Ends the SELECT before the station goes on. The query ran on the station's own
        // connection, and the clock-out below writes through that same connection.
        q.finish();
        // A finished punch ends the selection, so the next person starts from an empty ID and
        // cannot punch for the one before.
        QCOMPARE(ui(f).txtUserId->text(), QString());
        QVERIFY(!f.isEmployeeSelected());
        QVERIFY(!ui(f).cmdClockInOut->isEnabled());
        QVERIFY(f.activateEnabled());

        clock.clock.set(monday(15, 25)); // 7 h 20 min later
        s.keypad(QStringLiteral("101"));
        QCOMPARE(ui(f).cmdClockInOut->text(), QStringLiteral("Clock Out"));
        QTest::keyClicks(ui(f).txtPassword, QStringLiteral("1234"));
        QTest::keyClick(ui(f).txtPassword, Qt::Key_Enter); // Enter runs the clock button
        QCOMPARE(script.shown.size(), 2);
        // 15:25 less 8:05 is 440 minutes, and 440 / 60 is shown with fifteen significant digits,
        // not rounded to a friendlier figure. The \r is the line break the message text uses.
        QCOMPARE(script.shown[1].text,
                 QStringLiteral("Clocked OUT Successfully!\rYou worked 7.33333333333333 hours"));
        QCOMPARE(script.shown[1].title, QStringLiteral("Confirmation"));
        QCOMPARE(script.shown[1].timeoutMs, 3000);
        QCOMPARE(openRecords(*s.db, QStringLiteral("101")), 0);
        // The stored total is the whole 440 minutes: the lunch flag checked next is set on the
        // record, but no lunch time has been taken off the total.
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT TotalTime FROM HoursWorked")).toInt(), 440);
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT Lunch FROM HoursWorked")).toBool(), true);
    }

    // Tries a password that is wrong in its last letter, then the right one in capitals. Employee
    // 102 works the late shift, so the clock is set to 23:00; otherwise the second try could be
    // refused for its time instead of testing the password.
    void wrongPassword()
    {
        ScratchDatabase scratch;
        Station s(scratch);
        fillStation(*s.db);
        Recorders rec;
        MessageScript script;
        ClockScope clock(monday(23, 0));
        QVERIFY(s.load());
        frmZelpunch& f = *s.form;
        QTest::keyClicks(ui(f).txtUserId, QStringLiteral("102"));
        QTest::keyClicks(ui(f).txtPassword, QStringLiteral("abd"));
        QTest::mouseClick(ui(f).cmdClockInOut, Qt::LeftButton);
        // All three beeps come from the refusal: the ID and password were typed as keys into the
        // boxes, and only presses of the on-screen keypad beep.
        QCOMPARE(rec.beeper.count, 3);
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(script.shown[0].text, QStringLiteral("Password Verification Failed! Try Again!"));
        QCOMPARE(script.shown[0].title, QStringLiteral("Verification Failed"));
        QCOMPARE(script.shown[0].timeoutMs, 3000);
        // The failed check must not leave anything behind, not even a record to be corrected
        // later.
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM HoursWorked")).toInt(), 0);
        // Ready for another try: still selected, the password box emptied.
        QVERIFY(f.isEmployeeSelected());
        QCOMPARE(ui(f).txtUserId->text(), QStringLiteral("102"));
        QCOMPARE(ui(f).txtPassword->text(), QString());
        QVERIFY(f.activateEnabled());

        // Letter case does not matter.
        QTest::keyClicks(ui(f).txtPassword, QStringLiteral("ABC"));
        QTest::mouseClick(ui(f).cmdClockInOut, Qt::LeftButton);
        QCOMPARE(script.shown.last().text, QStringLiteral("Clocked IN Successfully!"));
        // 23:00 in the 22:00-midnight shift, TardyMinutes 5: late.
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT Tardy FROM HoursWorked")).toBool(), true);
    }

    // The password is right but the time is not. The employee's shift starts at 8:00, and 7:44:59
    // is one second more than a quarter of an hour before it. Seconds matter here: a time rounded
    // to the nearest minute would become 7:45.
    void notAllowedOutsideTheShift()
    {
        ScratchDatabase scratch;
        Station s(scratch);
        fillStation(*s.db);
        Recorders rec;
        MessageScript script;
        ClockScope clock(monday(7, 44, 59));
        QVERIFY(s.load());
        frmZelpunch& f = *s.form;
        QTest::keyClicks(ui(f).txtUserId, QStringLiteral("101"));
        QTest::keyClicks(ui(f).txtPassword, QStringLiteral("1234"));
        QTest::mouseClick(ui(f).cmdClockInOut, Qt::LeftButton);
        QCOMPARE(rec.beeper.count, 3);
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(script.shown[0].text,
                 QStringLiteral("You Are Not Allowed To Clock In At This Time!"));
        QCOMPARE(script.shown[0].title, QString());
        QCOMPARE(script.shown[0].timeoutMs, 3000);
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM HoursWorked")).toInt(), 0);
        QCOMPARE(ui(f).txtUserId->text(), QString()); // a verified attempt ends the selection
    }

    // The first two cases are decided at the third digit, when the ID is complete. "1011" starts
    // with the valid ID 101, so it selects an employee first, and the fourth digit typed into the
    // same box then has to undo that.
    void idMessages_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("timeout");
        QTest::newRow("unknown ID") << "999"
                                    << "999 is not a valid Employee ID."
                                    << "Invalid Employee ID" << 10000;
        QTest::newRow("leading zeros are not filled in") << "010"
                                                         << "010 is not a valid Employee ID."
                                                         << "Invalid Employee ID" << 10000;
        QTest::newRow("too many digits") << "1011"
                                         << "Your Employee ID has too many digits"
                                         << "Error Message" << 0;
    }
    void idMessages()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(int, timeout);
        ScratchDatabase scratch;
        Station s(scratch);
        fillStation(*s.db);
        MessageScript script;
        QVERIFY(s.load());
        QTest::keyClicks(ui(*s.form).txtUserId, typed);
        // Exactly one message: emptying the ID box afterwards is itself a change of its text, and
        // it must not be checked as another invalid ID.
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(script.shown[0].text, text);
        QCOMPARE(script.shown[0].title, title);
        QCOMPARE(script.shown[0].style, int(kInform));
        QCOMPARE(script.shown[0].timeoutMs, timeout);
        QCOMPARE(ui(*s.form).txtUserId->text(), QString());
        // Matters most for "1011", where employee 101 was selected for a moment. If the selection
        // outlived the message, the clock button would still punch for 101 with an empty ID box.
        QVERIFY(!s.form->isEmployeeSelected());
        QVERIFY(!ui(*s.form).cmdClockInOut->isEnabled());
    }

    // Goes through the special keys in one window, each step starting from the text the one before
    // it left. The ID therefore returns to "10" again and again, one digit short of an employee.
    void keypadKeys()
    {
        ScratchDatabase scratch;
        Station s(scratch);
        fillStation(*s.db);
        Recorders rec;
        MessageScript script;
        QVERIFY(s.load());
        frmZelpunch& f = *s.form;

        // Enter with the clock button disabled types nothing and does nothing.
        QTest::keyClicks(ui(f).txtUserId, QStringLiteral("10"));
        QTest::keyClick(ui(f).txtUserId, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(ui(f).txtUserId->text(), QStringLiteral("10"));
        QVERIFY(script.shown.isEmpty());

        // "." clears the selection and acts as Backspace in the focused box.
        QTest::keyClicks(ui(f).txtUserId, QStringLiteral("1"));
        QVERIFY(f.isEmployeeSelected());
        // The password box is empty but the key is sent to the ID box, so it is the ID that loses
        // its last digit: 101 becomes 10, and the employee chosen by the full ID must go with it.
        QTest::keyClick(ui(f).txtUserId, '.', Qt::KeypadModifier);
        QCOMPARE(ui(f).txtUserId->text(), QStringLiteral("10"));
        QVERIFY(!f.isEmployeeSelected());
        QVERIFY(!ui(f).cmdClockInOut->isEnabled());

        // "+" opens the function menu with Num Lock off and types nothing.
        QTest::keyClick(ui(f).txtUserId, '+', Qt::KeypadModifier);
        QCOMPARE(ui(f).txtUserId->text(), QStringLiteral("10"));
        QCOMPARE(rec.keyboard.changes.last(), QStringLiteral("off"));
        QVERIFY(ui(f).mnuFunction->isVisible());
        // Closes the menu before going on, since an open popup menu takes the keyboard and mouse
        // input meant for the window.
        ui(f).mnuFunction->hide();

        // cmdBackspace: with an empty password it takes the ID's last digit, ending the selection.
        QTest::keyClicks(ui(f).txtUserId, QStringLiteral("5"));
        QCOMPARE(s.selectedName(), QStringLiteral("Diaz, Dee"));
        s.keypad(QStringLiteral("9"));
        QCOMPARE(ui(f).txtPassword->text(), QStringLiteral("9"));
        // The first click empties the one-digit password and leaves the ID alone; only the second
        // click, with no password left, reaches back into the ID and turns 105 into 10.
        QTest::mouseClick(ui(f).cmdBackspace, Qt::LeftButton);
        QCOMPARE(ui(f).txtPassword->text(), QString());
        QCOMPARE(ui(f).txtUserId->text(), QStringLiteral("105"));
        QTest::mouseClick(ui(f).cmdBackspace, Qt::LeftButton);
        QCOMPARE(ui(f).txtUserId->text(), QStringLiteral("10"));
        QVERIFY(!f.isEmployeeSelected());

        // Backspace in the name list empties the ID box.
        QTest::keyClicks(ui(f).txtUserId, QStringLiteral("2"));
        QVERIFY(f.isEmployeeSelected());
        QTest::keyClick(ui(f).lstName, Qt::Key_Backspace);
        QCOMPARE(ui(f).txtUserId->text(), QString());
        QVERIFY(!f.isEmployeeSelected());
    }

    // Typing letters in the name list selects the first name that starts with them, as
    // choosing it would.
    void nameListTypeAhead()
    {
        ScratchDatabase scratch;
        Station s(scratch);
        fillStation(*s.db);
        MessageScript script;
        QVERIFY(s.load());
        frmZelpunch& f = *s.form;
        // Both letters have to count as one search text. The match has to do more than highlight a
        // row: the ID box and the button's caption follow it, as after typing 104.
        QTest::keyClicks(ui(f).lstName, QStringLiteral("co"));
        QCOMPARE(s.selectedName(), QStringLiteral("Cole, Cy"));
        QCOMPARE(ui(f).txtUserId->text(), QStringLiteral("104"));
        QCOMPARE(ui(f).cmdClockInOut->text(), QStringLiteral("Clock In"));
    }

    // The list holds names only: the chosen employee's settings are read at the choice, so a
    // change made since the list was read counts, and an employee removed since is refused.
    void choosingReadsTheEmployeeNow()
    {
        // Both changes are made straight in the table after load() and without a refresh, so the
        // list still shows what was true before them. A station that trusted its list would ask
        // 105 for a password and accept 106.
        ScratchDatabase scratch;
        Station s(scratch);
        fillStation(*s.db);
        Recorders rec;
        MessageScript script;
        QVERIFY(s.load());
        frmZelpunch& f = *s.form;
        QVERIFY(s.db->execute(
            QStringLiteral("UPDATE UserInfo SET UseFingerprint = TRUE WHERE UserId = '105'")));
        QVERIFY(s.db->execute(QStringLiteral("DELETE FROM UserInfo WHERE UserId = '106'")));
        QTest::keyClicks(ui(f).txtUserId, QStringLiteral("105"));
        QVERIFY(f.isEmployeeSelected());
        // The fingerprint setting changed a moment ago decides which control is open: the finger
        // box instead of the password box.
        QVERIFY(ui(f).cboUseFinger->isEnabled());
        QVERIFY(!ui(f).txtPassword->isEnabled());
        // The box has to be emptied first, or the digits of 106 would be added to 105 and be
        // refused as too many.
        ui(f).txtUserId->clear();
        QTest::keyClicks(ui(f).txtUserId, QStringLiteral("106"));
        QVERIFY(!f.isEmployeeSelected());
        QCOMPARE(ui(f).txtUserId->text(), QString());
        QVERIFY(!script.shown.isEmpty());
        QCOMPARE(script.shown.last().text, QStringLiteral("106 is not a valid Employee ID."));
    }

    // A refresh reaches the view as the rows that changed: the rows around a change keep their
    // selection, and the view is never reset.
    void nameListUpdatesInPlace_data()
    {
        // Each case is a list before and after a refresh, with the ID selected in between. In the
        // case with two replaced by three, rows 1 and 9 stay, 4 and 5 give way to 2, 3 and 6, and
        // the selected 9 moves from row 3 to row 4 without losing its selection.
        QTest::addColumn<QStringList>("before"); // "ID:Name"
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("selected"); // the ID selected before the refresh
        QTest::addColumn<bool>("kept");        // false: the selected one is gone
        const QStringList abc{"1:Ann", "2:Bob", "3:Cy"};
        QTest::newRow("unchanged") << abc << abc << "2" << true;
        QTest::newRow("added before the selection")
            << QStringList{"1:Ann", "3:Cy"} << abc << "3" << true;
        QTest::newRow("removed before the selection")
            << abc << QStringList{"2:Bob", "3:Cy"} << "3" << true;
        QTest::newRow("renamed after the selection")
            << abc << QStringList{"1:Ann", "2:Bob", "3:Cyd"} << "1" << true;
        QTest::newRow("two replaced by three in the middle")
            << QStringList{"1:Ann", "4:Dee", "5:Eve", "9:Zed"}
            << QStringList{"1:Ann", "2:Bob", "3:Cy", "6:Fay", "9:Zed"} << "9" << true;
        QTest::newRow("the selected one removed")
            << abc << QStringList{"1:Ann", "3:Cy"} << "2" << false;
        QTest::newRow("emptied") << abc << QStringList{} << "1" << false;
        QTest::newRow("filled") << QStringList{} << abc << "" << false;
    }
    // Drives the model and a plain list view without a station or a database, so that the signals
    // of a single update can be counted.
    void nameListUpdatesInPlace()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QString, selected);
        QFETCH(bool, kept);
        // Splits "ID:Name" at the first colon only; everything after it is the name, so a further
        // colon would stay part of it.
        auto names = [](const QStringList& rows) {
            std::vector<EmployeeName> out;
            for (const QString& r : rows)
                out.push_back({r.section(QLatin1Char(':'), 0, 0), r.section(QLatin1Char(':'), 1)});
            return out;
        };
        QListView view;
        // The view is the model's parent and deletes it, so no delete is needed here.
        auto* model = new EmployeeNameModel(&view);
        view.setModel(model);
        model->update(names(before));
        if (!selected.isEmpty())
            view.setCurrentIndex(model->index(model->rowOf(selected)));
        // The spies are attached after the first update, so they count only what the refresh
        // sends. A reset is watched because it makes a view drop its selection and current row.
        QSignalSpy resets(model, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserts(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(model, &QAbstractItemModel::rowsRemoved);

        model->update(names(after));
        QCOMPARE(itemview::count(&view), int(after.size()));
        // Takes the ID from the model and the name from the view and compares the pair. A change
        // signalled for the wrong rows, or a name set against another ID, shows up here even when
        // the count is right.
        for (int i = 0; i < after.size(); ++i) {
            QCOMPARE(model->at(i).userId + QLatin1Char(':') + itemview::text(&view, i), after[i]);
        }
        QCOMPARE(resets.size(), 0);
        // A refresh that finds the same names must be silent, so that an idle station does no view
        // work at all.
        if (before == after)
            QCOMPARE(changes.size() + inserts.size() + removals.size(), 0);
        if (kept) {
            // The current row has to follow the employee, not the row number: with Bob added ahead
            // of her row, Cy moves from row 1 to row 2 and stays selected.
            QCOMPARE(itemview::currentRow(&view), model->rowOf(selected));
            QCOMPARE(itemview::selectedText(&view), model->at(model->rowOf(selected)).name);
        } else {
            QCOMPARE(model->rowOf(selected), -1);
            if (!selected.isEmpty())
                QVERIFY(
                    !after.contains(selected + QLatin1Char(':') + itemview::selectedText(&view)));
        }
    }

    void pickingANameFillsTheId()
    {
        ScratchDatabase scratch;
        Station s(scratch);
        fillStation(*s.db);
        MessageScript script;
        QVERIFY(s.load());
        frmZelpunch& f = *s.form;
        // Row 1 is the second "Adams, Ann": the list keeps the set's order.
        itemview::clickRow(ui(f).lstName, 1);
        // The ID comes from the row that was clicked. Looking it up by the name shown would find
        // the first "Adams, Ann", employee 101.
        QCOMPARE(ui(f).txtUserId->text(), QStringLiteral("103"));
        // Filling the ID box runs the same lookup as typing an ID. That must not move the
        // selection to the other row with the same name.
        QCOMPARE(itemview::currentRow(ui(f).lstName), 1);
        QCOMPARE(ui(f).cmdClockInOut->text(), QStringLiteral("Clock In"));
    }

    // For an employee who uses the scanner the finger box replaces the password box, and the
    // backspace button changes its part: it says Clear and gives up the whole choice at once.
    void fingerprintEmployee()
    {
        ScratchDatabase scratch;
        Station s(scratch);
        fillStation(*s.db);
        Recorders rec;
        MessageScript script;
        QVERIFY(s.load());
        frmZelpunch& f = *s.form;
        QTest::keyClicks(ui(f).txtUserId, QStringLiteral("107"));
        QVERIFY(ui(f).cboUseFinger->isEnabled());
        QVERIFY(!ui(f).txtPassword->isEnabled());
        QCOMPARE(ui(f).cboUseFinger->count(), 2);
        QCOMPARE(ui(f).cboUseFinger->currentText(), QStringLiteral("Left Index"));
        QCOMPARE(ui(f).cmdBackspace->text(), QStringLiteral("Clear"));
        s.keypad(QStringLiteral("4")); // ignored: the finger proves identity
        QCOMPARE(ui(f).txtUserId->text(), QStringLiteral("107"));
        QCOMPARE(ui(f).txtPassword->text(), QString());
        // One click empties all three digits, where the BackSp button of a password employee would
        // take only the last one.
        QTest::mouseClick(ui(f).cmdBackspace, Qt::LeftButton);
        QCOMPARE(ui(f).txtUserId->text(), QString());
        QVERIFY(!ui(f).cboUseFinger->isEnabled());
        QCOMPARE(ui(f).cmdBackspace->text(), QStringLiteral("BackSp"));
    }

    // After a punch the ID is cleared by the program, not by the Clear button: the button says
    // BackSp again and the name list shows its first names.
    void clearedSelectionResetsTheStation()
    {
        ScratchDatabase scratch;
        Station s(scratch);
        fillStation(*s.db);
        // Sixty more people, 300 to 359, whose names sort after the fixture's, so that the list is
        // longer than its view and choosing one of the late ones has to scroll it. They use
        // fingerprints because that is what turns the button into Clear.
        for (int i = 0; i < 60; ++i)
            QVERIFY(
                s.db->execute(QStringLiteral("INSERT INTO UserInfo (UserId, Name, "
                                             "UseFingerprint) VALUES (?, ?, ?)"),
                              {QString::number(300 + i), QStringLiteral("Zz %1").arg(i), true}));
        Recorders rec;
        MessageScript script;
        QVERIFY(s.load());
        frmZelpunch& f = *s.form;
        f.show();
        QTest::keyClicks(ui(f).txtUserId, QStringLiteral("359"));
        QCOMPARE(ui(f).cmdBackspace->text(), QStringLiteral("Clear"));
        // Checks the starting point: if the list had not scrolled down, finding it at the top
        // later would prove nothing.
        QVERIFY(ui(f).lstName->verticalScrollBar()->value() > 0);
        // Empties the box from code, as the station does after a punch, so none of the button's
        // own click handling runs. The reset has to come from the ID becoming empty.
        ui(f).txtUserId->clear();
        QCOMPARE(ui(f).cmdBackspace->text(), QStringLiteral("BackSp"));
        QCOMPARE(ui(f).lstName->verticalScrollBar()->value(), 0);
    }

    // The numeric keypad alone: digits, Enter, digits again; the focus follows by itself.
    void numericKeypadAlone()
    {
        ScratchDatabase scratch;
        Station s(scratch);
        fillStation(*s.db);
        Recorders rec;
        MessageScript script;
        ClockScope clock(monday(9, 0));
        QVERIFY(s.load());
        frmZelpunch& f = *s.form;
        // Keys go to the widget with the focus, and QApplication::focusWidget() is null while no
        // window of the program is active, so the test waits for the window first.
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // Asks for the focused widget again before every key. If the station failed to move the
        // focus from the ID to the password and back, the later digits would land in the wrong box
        // and the checks would fail.
        auto press = [](const QString& keys) {
            for (QChar c : keys) {
                QWidget* target = QApplication::focusWidget();
                QVERIFY(target);
                if (c == QLatin1Char('\n'))
                    QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
                else
                    QTest::keyClick(target, c.toLatin1(), Qt::KeypadModifier);
            }
        };
        // Three digits of ID, the password 5, then Enter: the fourth digit reaches the password
        // box only because the completed ID moved the focus there.
        press(QStringLiteral("1055\n"));
        QCOMPARE(script.texts(), QStringList{"Clocked IN Successfully!"});
        QCOMPARE(openRecords(*s.db, QStringLiteral("105")), 1);
        // The focus is back on the ID box, which lets the next person start typing without
        // touching the screen.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ui(f).txtUserId));
        press(QStringLiteral("1024\n")); // 102 with a wrong password
        QCOMPARE(script.texts().last(), QStringLiteral("Password Verification Failed! Try Again!"));
        press(QStringLiteral(".")); // the password is empty: the ID's last digit goes
        QCOMPARE(ui(f).txtUserId->text(), QStringLiteral("10"));
        QVERIFY(!f.isEmployeeSelected());
        press(QStringLiteral("2")); // 102 again, a password typed, then a step back
        QCOMPARE(ui(f).cmdClockInOut->text(), QStringLiteral("Clock In"));
        press(QStringLiteral("98."));
        QCOMPARE(ui(f).txtPassword->text(), QStringLiteral("9"));
        QVERIFY(f.isEmployeeSelected());
        // The first dot takes the 9 left in the password box, the second takes the last digit of
        // 102, so the ID is back to 10.
        press(QStringLiteral(".."));
        QCOMPARE(ui(f).txtUserId->text(), QStringLiteral("10"));
        // The first 5 completes 10 to 105, the second is the password. The set clock has stayed at
        // 9:00 since the clock-in, so the time worked is 0 hours, and a record that ends at the
        // minute it began is accepted.
        press(QStringLiteral("55\n"));
        QCOMPARE(script.texts().last(),
                 QStringLiteral("Clocked OUT Successfully!\rYou worked 0 hours"));
        QCOMPARE(openRecords(*s.db, QStringLiteral("105")), 0);

        // With Num Lock off (the menu closed without a choice, say) the keypad still types digits.
        press(QStringLiteral("+"));
        ui(f).mnuFunction->hide();
        QCOMPARE(rec.keyboard.numLock(), false);
        // Without Num Lock the keypad sends End for 1, Insert for 0 and Clear for 5, so these
        // three keys type the ID 105. The keypad modifier is what sets them apart from the editing
        // keys of the same name.
        for (Qt::Key k : {Qt::Key_End, Qt::Key_Insert, Qt::Key_Clear})
            QTest::keyClick(ui(f).txtUserId, k, Qt::KeypadModifier);
        QCOMPARE(ui(f).txtUserId->text(), QStringLiteral("105"));
        QVERIFY(f.isEmployeeSelected());
        QTest::keyClick(ui(f).txtPassword, Qt::Key_Clear, Qt::KeypadModifier);
        QCOMPARE(ui(f).txtPassword->text(), QStringLiteral("5"));
    }

    // A fingerprint employee who chose no finger is told, and the selection ends.
    void fingerprintWithoutAFingerChosen()
    {
        ScratchDatabase scratch;
        Station s(scratch);
        fillStation(*s.db);
        MessageScript script;
        QVERIFY(s.load());
        frmZelpunch& f = *s.form;
        QTest::keyClicks(ui(f).txtUserId, QStringLiteral("107"));
        QCOMPARE(ui(f).cmdClockInOut->text(), QStringLiteral("Clock In"));
        // Takes away the finger that is chosen by default, since with one selected the station
        // would go on to the scan.
        ui(f).cboUseFinger->setCurrentIndex(-1);
        QTest::mouseClick(ui(f).cmdClockInOut, Qt::LeftButton);
        QCOMPARE(script.texts(), QStringList{"Please select a finger to use for verification."});
        QCOMPARE(script.shown[0].title, QStringLiteral("Error"));
        // A missing finger ends the selection, unlike a wrong password, after which the employee
        // stays selected for another try.
        QCOMPARE(ui(f).txtUserId->text(), QString());
        QVERIFY(!f.isEmployeeSelected());
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM HoursWorked")).toInt(), 0);
        QVERIFY(f.activateEnabled());
    }

    // Every third tick refreshes the list, but never under an employee half-way through.
    void refreshWaitsForTheEmployee()
    {
        // Calls the timer's handler directly instead of waiting through real half-minutes. The
        // employee added to the table behind the station's back is the sign: the count can rise
        // only when the list has been read again.
        ScratchDatabase scratch;
        Station s(scratch);
        fillStation(*s.db);
        MessageScript script;
        QVERIFY(s.load());
        frmZelpunch& f = *s.form;
        const int employees = itemview::count(ui(f).lstName);
        QVERIFY(s.db->execute(
            QStringLiteral("INSERT INTO UserInfo (UserId, Name) VALUES ('120', 'Zorn, Zed')")));
        QTest::keyClicks(ui(f).txtUserId, QStringLiteral("101"));
        for (int i = 0; i < 3; ++i)
            f.tmrDateTime_Timer();
        // The refresh reads on its own thread, so an unchanged count alone could just mean that it
        // has not finished. Not being busy shows that it was never started.
        QVERIFY(!f.refreshBusy());
        QCOMPARE(itemview::count(ui(f).lstName), employees);
        // Ticks that pass while somebody is using the station are not saved up. Otherwise the
        // first tick after the ID is cleared would refresh at once.
        QCOMPARE(f.refreshTicks(), 0);
        QVERIFY(f.isEmployeeSelected());
        QCOMPARE(ui(f).txtUserId->text(), QStringLiteral("101"));

        // Nor under one half-way through typing an ID.
        ui(f).txtUserId->setText(QStringLiteral("10"));
        for (int i = 0; i < 3; ++i)
            f.tmrDateTime_Timer();
        QVERIFY(!f.refreshBusy());
        QCOMPARE(itemview::count(ui(f).lstName), employees);
        QCOMPARE(ui(f).txtUserId->text(), QStringLiteral("10"));

        // With the box empty the count starts afresh: two ticks do nothing and the third starts
        // the refresh.
        ui(f).txtUserId->clear();
        f.tmrDateTime_Timer();
        f.tmrDateTime_Timer();
        QVERIFY(!f.refreshBusy());
        QCOMPARE(itemview::count(ui(f).lstName), employees);
        f.tmrDateTime_Timer();
        // The result arrives later from the refresh thread, so the count is polled until the new
        // name is in.
        QTRY_COMPARE(itemview::count(ui(f).lstName), employees + 1);
        QCOMPARE(f.refreshTicks(), 0);
        QVERIFY(f.activateEnabled());
    }

    // The clock shown never lags the real minute on a busy station: the window becoming active
    // again (after every punch message) redraws it and neither restarts the clock nor holds
    // back the idle refresh.
    void clockKeepsTimeWhileInUse()
    {
        // Activate() stands for the window coming back after a message. It is called between the
        // ticks, where a handler that restarted the timer or its count would put off both the
        // clock and the refresh for as long as people kept punching.
        ScratchDatabase scratch;
        Station s(scratch);
        fillStation(*s.db);
        ClockScope clock(monday(21, 22).addSecs(50));
        QVERIFY(s.load());
        frmZelpunch& f = *s.form;
        QCOMPARE(ui(f).lblTime->text(), QStringLiteral("9:22 PM"));
        // At 21:22:50 the next half-minute mark is 21:23:00, ten seconds away. Starting with a
        // full 30 seconds would leave each change of minute on show twenty seconds late.
        QCOMPARE(ui(f).tmrDateTime->interval(), 10000); // next tick on the half-minute
        const int employees = itemview::count(ui(f).lstName);
        QVERIFY(s.db->execute(
            QStringLiteral("INSERT INTO UserInfo (UserId, Name) VALUES ('120', 'Zorn, Zed')")));
        clock.clock.advanceSecs(10);
        f.tmrDateTime_Timer();
        QCOMPARE(ui(f).tmrDateTime->interval(), 30000);
        // Two more ticks, at 21:23:30 and 21:24:00, which with the one at 21:23:00 make the three
        // that start a refresh.
        for (int i = 0; i < 2; ++i) {
            clock.clock.advanceSecs(30);
            f.Activate(); // a punch message closed
            f.tmrDateTime_Timer();
        }
        QCOMPARE(ui(f).lblTime->text(), QStringLiteral("9:24 PM"));
        QTRY_COMPARE(itemview::count(ui(f).lstName), employees + 1); // refreshed on the third tick
        // Moves to 21:25:10 with no tick at all, so the new minute can only have been drawn by
        // Activate().
        clock.clock.advanceSecs(70);
        f.Activate();
        QCOMPARE(ui(f).lblTime->text(), QStringLiteral("9:25 PM"));
    }

    // The idle refresh over 6,000 employees, all renamed since the last one: the reads run on
    // the refresh's own thread, and the window's share (starting it, taking its result in one
    // step) stays far below what a person would notice as a frozen window.
    void refreshNeverFreezesTheWindow_data() { addEngineRows(); }
    void refreshNeverFreezesTheWindow()
    {
        ZEL_SCRATCH(scratch);
        Station s(scratch);
        fillStation(*s.db);
        // The engines need different statements: PostgreSQL has generate_series and needs the
        // number cast to text, while the other branch counts with a recursive query. Both make the
        // 6,000 IDs from 10000 to 15999.
        const bool pg = s.db->engine() == Engine::PostgreSQL;
        // One statement makes them all: the fixture is quick on either engine.
        QVERIFY2(s.db->execute(pg ? QStringLiteral("INSERT INTO UserInfo (UserId, Name) SELECT "
                                                   "lpad(i::text, 5, '0'), 'Crowd ' || "
                                                   "lpad(i::text, 5, '0') FROM "
                                                   "generate_series(10000, 15999) AS i")
                                  : QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 10000 UNION "
                                                   "ALL SELECT i + 1 FROM n WHERE i < 15999) "
                                                   "INSERT INTO UserInfo (UserId, Name) SELECT "
                                                   "i, 'Crowd ' || i FROM n")),
                 qPrintable(s.db->lastErrorText()));
        MessageScript script;
        QVERIFY(s.load());
        frmZelpunch& f = *s.form;
        const int employees = itemview::count(ui(f).lstName);
        QVERIFY(employees > 6000);
        // The new prefix also changes the order: "A Crowd 10000" sorts before "Adams, Ann", where
        // "Crowd 10000" came after it. The refresh thus has to move the crowd as well as rename
        // it, and row 0 shows whether it did.
        QVERIFY(s.db->execute(QStringLiteral("UPDATE UserInfo SET Name = 'A ' || Name WHERE Name "
                                             "LIKE 'Crowd %'")));
        for (int i = 0; i < 3; ++i)
            f.tmrDateTime_Timer();
        // A generous limit for the whole refresh, reads included, so a slow machine does not fail
        // the test. The strict limit is the one on the window's own longest step below.
        QVERIFY(QTest::qWaitFor([&] { return !f.refreshBusy(); }, 60000));
        QCOMPARE(itemview::count(ui(f).lstName), employees);
        QCOMPARE(ui(f).lstName->model()->index(0, 0).data().toString(),
                 QStringLiteral("A Crowd 10000"));
        // Measures only the work done on the window's thread, in one piece; the failure message
        // gives the time it took.
        QVERIFY2(f.longestRefreshStepMs() < 50.0,
                 qPrintable(QString::number(f.longestRefreshStepMs())));
        QVERIFY(script.shown.isEmpty());
    }

    // Two stations decided "Clock In" for the same employee; the slower one is told and writes
    // nothing.
    void twoStationsSameEmployee_data() { addEngineRows(); }
    void twoStationsSameEmployee()
    {
        ZEL_SCRATCH(scratch);
        // Two windows in one process, each with its own connection, so the database sees them as
        // two separate stations.
        Station a(scratch), b(scratch);
        fillStation(*a.db);
        Recorders rec;
        MessageScript script;
        ClockScope clock(monday(9, 0));
        QVERIFY(a.load());
        QVERIFY(b.load());
        // Both stations read "no open record" before either one punches. The second window's
        // caption is therefore out of date by the time its button is clicked, and only a check
        // made while writing can notice.
        for (Station* s : {&a, &b}) {
            QTest::keyClicks(ui(*s->form).txtUserId, QStringLiteral("105"));
            QTest::keyClicks(ui(*s->form).txtPassword, QStringLiteral("5"));
            QCOMPARE(ui(*s->form).cmdClockInOut->text(), QStringLiteral("Clock In"));
        }
        QTest::mouseClick(ui(*a.form).cmdClockInOut, Qt::LeftButton);
        QTest::mouseClick(ui(*b.form).cmdClockInOut, Qt::LeftButton);
        QCOMPARE(script.shown.size(), 2);
        QCOMPARE(script.shown[0].text, QStringLiteral("Clocked IN Successfully!"));
        QVERIFY2(script.shown[1].text.contains(QStringLiteral("already clocked in")),
                 qPrintable(script.shown[1].text));
        QVERIFY(script.shown[1].text.contains(QStringLiteral("not recorded")));
        QCOMPARE(openRecords(*a.db, QStringLiteral("105")), 1);
        // Counts all records, not just open ones, so a second record that was written and closed
        // would be found too.
        QCOMPARE(a.db->scalar(QStringLiteral("SELECT COUNT(*) FROM HoursWorked")).toInt(), 1);
        // The second station's next look sees the record at once, not after a refresh.
        QTest::keyClicks(ui(*b.form).txtUserId, QStringLiteral("105"));
        QCOMPARE(ui(*b.form).cmdClockInOut->text(), QStringLiteral("Clock Out"));
    }

    // Another program holds the clock records locked: the station offers Retry/Cancel; Cancel
    // writes nothing and keeps the employee selected, and the punch succeeds once the lock goes.
    void lockedWhileClockingIn_data() { addEngineRows(); }
    void lockedWhileClockingIn()
    {
        ZEL_SCRATCH(scratch);
        auto other = scratch.open();
        fillStation(*other);
        Station s(scratch);
        // A short wait for locks: the test sits through two attempts that cannot succeed before
        // the lock is let go.
        s.db->setLockWait(200);
        Recorders rec;
        MessageScript script;
        QVERIFY(s.load());
        frmZelpunch& f = *s.form;
        QTest::keyClicks(ui(f).txtUserId, QStringLiteral("105"));
        QTest::keyClicks(ui(f).txtPassword, QStringLiteral("5"));

        // On SQLite the write transaction alone keeps other writers out. PostgreSQL needs the
        // table lock as well; EXCLUSIVE mode still lets plain reads through, so the station gets
        // as far as its write and fails there.
        QVERIFY(other->beginWrite());
        if (other->engine() == Engine::PostgreSQL)
            QVERIFY(other->execute(QStringLiteral("LOCK TABLE HoursWorked IN EXCLUSIVE MODE")));
        script.answer(kAnswerFirst); // Retry once, then Cancel
        script.answer(kAnswerSecond);
        QTest::mouseClick(ui(f).cmdClockInOut, Qt::LeftButton);
        QCOMPARE(script.shown.size(), 2);
        // Both questions have to be the same: Retry really tried again and met the lock a second
        // time, instead of giving up or reporting something else.
        for (const auto& m : script.shown) {
            QCOMPARE(m.text,
                     QStringLiteral("Couldn't save the record, table locked by another user"));
            QCOMPARE(m.title, QStringLiteral("Error!"));
            QCOMPARE(m.style, int(kRetryCancel));
        }
        QVERIFY(f.isEmployeeSelected());
        QCOMPARE(ui(f).txtUserId->text(), QStringLiteral("105"));
        QVERIFY(f.activateEnabled());
        // Lets the lock go. The count that follows then shows that neither attempt left a record
        // behind.
        other->rollback();
        QCOMPARE(openRecords(*other, QStringLiteral("105")), 0);

        script.clear();
        QCOMPARE(ui(f).txtPassword->text(), QStringLiteral("5")); // the screen is as it was
        // Only the button is clicked: Cancel kept the ID and the password, so the employee does
        // not have to type them again.
        QTest::mouseClick(ui(f).cmdClockInOut, Qt::LeftButton);
        QCOMPARE(script.texts(), QStringList{"Clocked IN Successfully!"});
        QCOMPARE(openRecords(*other, QStringLiteral("105")), 1);
    }

    // The clock-out waits at Retry behind a lock while another station clocks the employee
    // out and in again: the retry reads again and writes nothing; the later record is untouched.
    void delayedClockOutAfterAnotherStation_data() { addEngineRows(); }
    // The danger is a retry that closes whichever record is open by then. The station decided on
    // the record from 8:00 with a punch at 12:00; by the time of the retry the open record is the
    // one from 12:05, and closing that at 12:00 would store minus 5 minutes.
    void delayedClockOutAfterAnotherStation()
    {
        ZEL_SCRATCH(scratch);
        auto other = scratch.open();
        fillStation(*other);
        const QString id = QStringLiteral("105");
        PunchLogic otherStation(*other);
        // The record to be fought over is written before the station loads, so the window decides
        // "Clock Out" when the ID is typed.
        QCOMPARE(otherStation.clockIn(id, monday(8, 0), false), PunchLogic::Outcome::Written);
        Station s(scratch);
        s.db->setLockWait(200);
        Recorders rec;
        ScriptWithAction script;
        ClockScope clock(monday(12, 0));
        QVERIFY(s.load());
        frmZelpunch& f = *s.form;
        QTest::keyClicks(ui(f).txtUserId, id);
        QCOMPARE(ui(f).cmdClockInOut->text(), QStringLiteral("Clock Out"));
        QTest::keyClicks(ui(f).txtPassword, QStringLiteral("5"));

        QVERIFY(other->beginWrite());
        if (other->engine() == Engine::PostgreSQL)
            QVERIFY(other->execute(QStringLiteral("LOCK TABLE HoursWorked IN EXCLUSIVE MODE")));
        // The rollback comes first: it lets go of the lock and ends the transaction on the
        // connection through which the other station then punches. The clock-out at 12:01 and the
        // new clock-in at 12:05 are both in the table before the waiting station is answered.
        script.whileAsking = [&] {
            other->rollback();
            PunchLogic::ClockOutResult r;
            QCOMPARE(otherStation.clockOut(employee105(), monday(12, 1), r),
                     PunchLogic::Outcome::Written);
            QCOMPARE(otherStation.clockIn(id, monday(12, 5), false), PunchLogic::Outcome::Written);
        };
        script.answer(kAnswerFirst); // Retry
        QTest::mouseClick(ui(f).cmdClockInOut, Qt::LeftButton);
        // The member is emptied when the action runs, so this confirms that the other station
        // really acted while the question was open.
        QVERIFY(!script.whileAsking);
        QCOMPARE(script.shown.size(), 2);
        QCOMPARE(script.shown[0].style, int(kRetryCancel));
        QVERIFY2(script.shown[1].text.contains(QStringLiteral("please punch again")),
                 qPrintable(script.shown[1].text));
        QCOMPARE(
            other->scalar(QStringLiteral("SELECT COUNT(*) FROM HoursWorked WHERE TotalTime < 0"))
                .toInt(),
            0);
        // 8:00 to 12:01 is 241 minutes. A total of 240 would mean that the waiting station's 12:00
        // had replaced the time the other one wrote.
        QCOMPARE(other
                     ->scalar(QStringLiteral("SELECT TotalTime FROM HoursWorked WHERE TimeIn = ?"),
                              {monday(8, 0).toDbValue()})
                     .toInt(),
                 241);
        QSqlQuery q;
        QVERIFY(other->query(q,
                             QStringLiteral("SELECT TimeIn, TimeOut, Completed FROM "
                                            "HoursWorked WHERE TimeIn = ?"),
                             {monday(12, 5).toDbValue()}));
        QVERIFY(q.next());
        // The later record has no clock-out and is not completed: the retry left it open for its
        // own punch.
        QVERIFY(q.value(1).isNull());
        QCOMPARE(q.value(2).toBool(), false);
    }

    // A read that fails (maintenance holds the clock records) is no answer: the station shows
    // the error with Retry, never a guessed "Clock In" or "already clocked out".
    void failedReadIsAFailure()
    {
        // The test depends on a lock that stops reads as well as writes, for which it uses a table
        // lock that PostgreSQL offers.
        if (!ScratchDatabase::postgresConfigured())
            QSKIP("needs the PostgreSQL test server");
        ScratchDatabase scratch(QStringLiteral("postgresql"));
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        auto other = scratch.open();
        fillStation(*other);
        const QString id = QStringLiteral("105");
        QCOMPARE(PunchLogic(*other).clockIn(id, monday(8, 0), false), PunchLogic::Outcome::Written);
        Station s(scratch);
        s.db->setLockWait(200);
        Recorders rec;
        MessageScript script;
        ClockScope clock(monday(12, 0));
        QVERIFY(s.load());
        frmZelpunch& f = *s.form;
        // ACCESS EXCLUSIVE conflicts even with a plain SELECT, unlike the EXCLUSIVE mode used in
        // the tests above. It is taken twice here, once before the ID is typed and once before the
        // button is clicked, to make each of the two reads fail.
        auto lock = [&] {
            QVERIFY(other->beginWrite());
            QVERIFY(
                other->execute(QStringLiteral("LOCK TABLE HoursWorked IN ACCESS EXCLUSIVE MODE")));
        };

        lock();
        QTest::keyClicks(ui(f).txtUserId, id); // answered Cancel: nothing decided
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(script.shown[0].style, int(kRetryCancel));
        QVERIFY2(
            script.shown[0].text.startsWith(QStringLiteral("Couldn't read your clock records.")),
            qPrintable(script.shown[0].text));
        // Without a reading the station cannot know which way to punch, so Cancel empties the ID
        // and leaves the button disabled instead of settling on a caption.
        QCOMPARE(ui(f).txtUserId->text(), QString());
        QVERIFY(!ui(f).cmdClockInOut->isEnabled());
        other->rollback();

        script.clear();
        QTest::keyClicks(ui(f).txtUserId, id);
        QCOMPARE(ui(f).cmdClockInOut->text(), QStringLiteral("Clock Out"));
        QTest::keyClicks(ui(f).txtPassword, QStringLiteral("5"));
        lock();
        // This time the employee was already selected with "Clock Out" decided, and it is the read
        // made for the punch itself that fails.
        QTest::mouseClick(ui(f).cmdClockInOut, Qt::LeftButton); // Cancel again
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(script.shown[0].style, int(kRetryCancel));
        QVERIFY(!script.shown[0].text.contains(QStringLiteral("already clocked out")));
        other->rollback();
        // The record from 8:00 is still open: a failed read neither closed it nor counted as proof
        // that it had been closed.
        QCOMPARE(openRecords(*other, id), 1);
        // Cancel at the punch keeps the selection, unlike Cancel at the ID, because the direction
        // had already been decided by a read that succeeded.
        QVERIFY(f.isEmployeeSelected());
    }

    void windowPlaceIsSavedOnExit()
    {
        ScratchDatabase scratch;
        Station s(scratch);
        fillStation(*s.db);
        Recorders rec;
        MessageScript script;
        QVERIFY(s.load());
        s.form->move(40, 30);
        s.form->resize(800, 600);
        // Loading the station may have switched Num Lock too. Clearing the list here makes the
        // first entry the one that leaving the station causes.
        rec.keyboard.changes.clear();
        s.form->ExitStation();
        QVERIFY(s.form->hasExited());
        const QString app = QStringLiteral("Zelpunch"), sec = QStringLiteral("Window Position");
        QCOMPARE(Settings::read(app, sec, QStringLiteral("State")), QStringLiteral("0"));
        // Sizes are stored at fifteen units to the pixel: 800 x 15 is 12000 and 600 x 15 is 9000.
        // Reading them back has to divide by the same factor, which the second station below
        // checks.
        QCOMPARE(Settings::read(app, sec, QStringLiteral("Width")), QStringLiteral("12000"));
        QCOMPARE(Settings::read(app, sec, QStringLiteral("Height")), QStringLiteral("9000"));
        QCOMPARE(rec.keyboard.changes.value(0), QStringLiteral("on"));

        // The next station starts where this one ended.
        Station next(scratch);
        // A second window over the same database, loaded while the first still exists but has
        // exited. Its size can only come from the saved settings, since nothing here resizes it.
        QVERIFY(next.load());
        QCOMPARE(next.form->size(), QSize(800, 600));
    }
};

ZEL_TEST_MAIN_UI(TestStation)
#include "tst_station.moc"
