// The station's function menu: who is in, review hours, the on-screen keyboard, Exit.
#include "Devices.h"
#include "Doubles.h"
#include "ItemViews.h"
#include "Passwords.h"
#include "StationFunctions.h"
#include "StationUi.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "VMessage.h"
#include "Workplace.h"
#include "frmUsersToEnroll.h"
#include "frmViewSchedule.h"
#include "frmZelpunch.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace workplace;

namespace {

// Swaps in a recording beeper and keyboard state for one test and clears both on the way out. The
// global instances point at the members of this object, so declare it before the station window:
// locals are destroyed in reverse order, and the window is then gone before the doubles are.
struct Recorders
{
    RecordingBeeper beeper;
    RecordingKeyboardState keyboard;
    // Both instances are set before a test builds its window, so changes made while the form loads
    // are recorded too.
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

// Queues f for the next modal window and returns at once. Call it before the action that blocks in
// the window's event loop, because that loop is what fires the zero timer. If the active modal
// window is not a W, the check fails and f is not run, so a window of another type stays open.
// Callers capture locals by reference, so the window has to close before those locals go out of
// scope.
template <typename W, typename F> void whenModal(F f)
{
    QTimer::singleShot(0, qApp, [f] {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        QVERIFY2(w, "the expected window is not up");
        f(w);
    });
}

// Clicks the on-screen keys for text, where indexes 0 to 25 are A to Z and 26 to 35 are the
// digits. 'b' becomes 'B' - 'A' = 1 and '7' becomes 26 + 7 = 33. Letter case is lost, and a
// character that is neither an ASCII letter nor a digit has no valid index: a space would give 32
// - 65 = -33.
void typeOnKeyboard(frmKeyboard* k, const QString& text)
{
    for (QChar c : text) {
        const int index = c.isDigit() ? 26 + c.digitValue() : c.toUpper().unicode() - 'A';
        QTest::mouseClick(k->cmdKey[size_t(index)], Qt::LeftButton);
    }
}

// Without a time out the record is open: TimeOut and TotalTime are stored as typed nulls,
// Completed is false and minutes is ignored. The QVERIFY here leaves only this helper, so a failed
// insert marks the test as failed but the caller runs on.
void addRecord(Database& db, const QString& id, int type, const DateTime& in,
               const std::optional<DateTime>& out, int minutes)
{
    QVERIFY(db.execute(
        QStringLiteral("INSERT INTO HoursWorked (UserId, Type, TimeIn, TimeOut, "
                       "Completed, TotalTime) VALUES (?, ?, ?, ?, ?, ?)"),
        {id, type, in.toDbValue(), out ? out->toDbValue() : QVariant(QMetaType(QMetaType::QString)),
         out.has_value(), out ? QVariant(minutes) : QVariant(QMetaType(QMetaType::Double))}));
}

} // namespace

class TestFunctions : public QObject
{
    Q_OBJECT
private slots:
    void statusListsEachOpenRecord_data() { addEngineRows(); }
    // One line is expected for each open record, not for each person: 101 has an open shift and an
    // open absence and appears twice, 102 has clocked out and is missing, 105 appears once.
    void statusListsEachOpenRecord()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        fillStation(*db);
        addRecord(*db, QStringLiteral("101"), 0, monday(8, 0), std::nullopt, 0);
        addRecord(*db, QStringLiteral("101"), 1, monday(0, 0), std::nullopt, 0); // open absence
        addRecord(*db, QStringLiteral("102"), 0, monday(6, 0), monday(7, 0), 60);
        addRecord(*db, QStringLiteral("105"), 0, monday(9, 0), std::nullopt, 0);
        Recorders rec;
        frmZelpunch station(*db);
        QVERIFY(station.FormLoad());
        QStringList names;
        whenModal<frmEmployeesIn>([&](frmEmployeesIn* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Employees Status"));
            for (int i = 0; i < w->lstEmployeesIn->count(); ++i)
                names << w->lstEmployeesIn->item(i)->text();
            QTest::keyClick(w->lstEmployeesIn, Qt::Key_Return); // Enter anywhere closes it
        });
        // Blocks until the queued callback has closed the window, so names is complete on the next
        // line.
        ui(station).mnuStatus->trigger();
        // Sorting keeps the check independent of the order in which the window lists its records.
        names.sort();
        QCOMPARE(names, (QStringList{"Adams, Ann", "Adams, Ann", "Diaz, Dee"}));
        // The whole list is compared, so loading the form and showing the window may together
        // record just these two changes, in this order.
        QCOMPARE(rec.keyboard.changes, (QStringList{"off", "on"}));
        QVERIFY(station.activateEnabled());
    }

    // The review period starts at 14 days back from the fixed clock. The records sit on its edges:
    // 3 and 14 days ago count, 15 days ago does not until the start is moved. The hour of employee
    // 101 would turn 15.50 into 16.50 if other people's records leaked in.
    void reviewHours()
    {
        ScratchDatabase scratch;
        auto db = scratch.open();
        fillStation(*db);
        // The period and the expected weekdays are derived from this date, so it is fixed before
        // the window is built.
        ClockScope clock(monday(12, 0));
        addRecord(*db, QStringLiteral("105"), 0, monday(8, 0), std::nullopt, 0);
        addRecord(*db, QStringLiteral("105"), 0, monday(8, 0).addDays(-3),
                  monday(15, 30).addDays(-3), 450);
        addRecord(*db, QStringLiteral("105"), 0, monday(8, 0).addDays(-14),
                  monday(16, 0).addDays(-14), 480);
        addRecord(*db, QStringLiteral("105"), 0, monday(8, 0).addDays(-15),
                  monday(12, 0).addDays(-15), 240);
        addRecord(*db, QStringLiteral("101"), 0, monday(8, 0).addDays(-1), monday(9, 0).addDays(-1),
                  60);
        Recorders rec;
        MessageScript script;
        frmZelpunch station(*db);
        QVERIFY(station.FormLoad());

        // Without a selected employee: the message, and Num Lock on.
        station.ReviewHours();
        QCOMPARE(script.texts(), QStringList{"You must first select a valid employee"});
        QCOMPARE(script.shown[0].title, QStringLiteral("Invalid Employee"));
        QCOMPARE(script.shown[0].timeoutMs, 3000);
        QCOMPARE(rec.keyboard.changes.last(), QStringLiteral("on"));

        QTest::keyClicks(ui(station).txtUserId, QStringLiteral("105"));
        // The texts are copied out while the window is up and checked after it has closed.
        QStringList lines;
        QString total, from, to, fromAfterLimit, totalEarlier;
        whenModal<frmReviewHours>([&](frmReviewHours* w) {
            for (int i = 0; i < w->lstHours->count(); ++i)
                lines << w->lstHours->item(i)->text();
            total = w->lblHoursWorked->text();
            from = w->lblFrom->text();
            to = w->lblTo->text();
            QCOMPARE(w->lblName->text(), QStringLiteral("Diaz, Dee"));
            // One day earlier takes in the record of 15 days ago.
            QTest::mouseClick(w->spnDateDown, Qt::LeftButton);
            totalEarlier = w->lblHoursWorked->text();
            // The start stands 15 days back here, so 15 clicks reach the To date and the last five
            // must change nothing.
            for (int i = 0; i < 20; ++i)
                QTest::mouseClick(w->spnDateUp, Qt::LeftButton);
            fromAfterLimit = w->lblFrom->text();
            w->cmdOK->click();
        });
        ui(station).mnuReviewHours->trigger();

        QCOMPARE(to, DateFormat::shortDate(monday(0, 0)));
        QCOMPARE(from, DateFormat::shortDate(monday(0, 0).addDays(-14)));
        // The open record of today and the completed ones of 3 and 14 days ago.
        QCOMPARE(lines.size(), 3);
        // The open record first, with day, date and time in only.
        const QStringList open = lines[0].split(QLatin1Char('\t'));
        QCOMPARE(open.size(), 3);
        QCOMPARE(open[0], QStringLiteral("Mon"));
        QCOMPARE(open[2].trimmed(), QStringLiteral("08:00 am"));
        const QStringList done = lines[1].split(QLatin1Char('\t'));
        QCOMPARE(done.size(), 5);
        QCOMPARE(done[0], QStringLiteral("Fri"));
        QCOMPARE(done[3].trimmed(), QStringLiteral("03:30 pm"));
        // 08:00 to 15:30 is 450 minutes, shown as decimal hours: 450 / 60 = 7.50.
        QCOMPARE(done[4], QStringLiteral("7.50"));
        // 450 + 480 minutes make 15.50 hours; the 240 minutes of 15 days ago bring the earlier
        // start to 19.50.
        QCOMPARE(total, QStringLiteral("15.50")); // the open record adds nothing
        QCOMPARE(totalEarlier, QStringLiteral("19.50"));
        QCOMPARE(fromAfterLimit, to); // never past the To date
        // The entry is emptied once the review closes, so the next person starts without an
        // employee selected.
        QCOMPARE(ui(station).txtUserId->text(), QString());
    }

    // No callback closes this keyboard, so exec() returns only because the timer ends it. A
    // correct password that was typed but not entered must still count as a refusal.
    void keyboardTimesOut()
    {
        frmKeyboard k;
        k.sPassword = Passwords::hashAdmin(QStringLiteral("Boss1"));
        k.tmrTimeOut->setInterval(50);
        QCOMPARE(k.tmrTimeOut->interval(), 50);
        typeOnKeyboard(&k, QStringLiteral("BOSS1")); // typed right, but never confirmed
        k.exec();
        QVERIFY(!k.bSuccess);
        QCOMPARE(k.result(), int(QDialog::Rejected));
    }

    // A null stored password means none is set: then an empty entry succeeds and any text is
    // refused, while an empty entry against a set password fails.
    void keyboardChecksWithoutLetterCase_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("success");
        const QVariant boss = Passwords::hashAdmin(QStringLiteral("Boss1"));
        QTest::newRow("folded match") << boss << "BOSS1" << true;
        QTest::newRow("wrong") << boss << "BOSS2" << false;
        QTest::newRow("empty against set") << boss << "" << false;
        QTest::newRow("none stored, empty typed")
            << QVariant(QMetaType(QMetaType::QString)) << "" << true;
        QTest::newRow("none stored, text typed")
            << QVariant(QMetaType(QMetaType::QString)) << "A" << false;
    }
    void keyboardChecksWithoutLetterCase()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, typed);
        QFETCH(bool, success);
        MessageScript script;
        frmKeyboard k;
        k.sPassword = stored;
        k.sErrorMessage = QStringLiteral("Nope");
        whenModal<frmKeyboard>([&](frmKeyboard* w) {
            typeOnKeyboard(w, typed);
            // Backspace removes the last character and the next step types it again, so BOSS1 goes
            // through BOSS and back. In the rows with nothing typed it is pressed on an empty
            // entry, which must do no harm.
            QTest::mouseClick(w->cmdKey[36], Qt::LeftButton); // Backspace
            if (!typed.isEmpty())
                typeOnKeyboard(w, typed.right(1));
            QTest::mouseClick(w->cmdKey[37], Qt::LeftButton); // Enter
        });
        // One Enter ends the keyboard whether or not the password matched; a mismatch also shows
        // sErrorMessage.
        k.exec();
        QCOMPARE(k.bSuccess, success);
        QCOMPARE(script.texts(), success ? QStringList{} : QStringList{"Nope"});
        if (!success)
            QCOMPARE(script.shown[0].title, QStringLiteral("Error!"));
    }

    // A wrong password and a timeout both keep the station running, but only the wrong password is
    // answered with a message.
    void exitAsksOnlyWhenConfigured_data()
    {
        QTest::addColumn<bool>("useAdminPassword");
        QTest::addColumn<QString>("typed"); // empty: let the keyboard time out
        QTest::addColumn<bool>("exits");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("no password asked") << false << "" << true << QStringList{};
        QTest::newRow("right password") << true << "boss1" << true << QStringList{};
        QTest::newRow("wrong password")
            << true << "boss" << false
            << QStringList{"Invalid Admin password!  You are not allowed to exit this program."};
        QTest::newRow("keyboard timed out") << true << "" << false << QStringList{};
    }
    void exitAsksOnlyWhenConfigured()
    {
        QFETCH(bool, useAdminPassword);
        QFETCH(QString, typed);
        QFETCH(bool, exits);
        QFETCH(QStringList, messages);
        ScratchDatabase scratch;
        auto db = scratch.open();
        fillStation(*db, 5, useAdminPassword);
        Recorders rec;
        MessageScript script;
        frmZelpunch station(*db);
        QVERIFY(station.FormLoad());
        bool asked = false;
        // Queued only when a keyboard is expected, since the callback would otherwise fire later
        // and fail for want of a modal window.
        if (useAdminPassword)
            whenModal<frmKeyboard>([&](frmKeyboard* k) {
                asked = true;
                // Activation is off while the keyboard is up and has to be back on afterwards,
                // whatever the outcome.
                QVERIFY(!station.activateEnabled());
                if (typed.isEmpty()) {
                    // Starting the timer again applies the short interval at once; returning
                    // without a key press leaves the keyboard to time out.
                    k->tmrTimeOut->setInterval(10);
                    k->tmrTimeOut->start();
                    return;
                }
                typeOnKeyboard(k, typed);
                QTest::mouseClick(k->cmdOK, Qt::LeftButton);
            });
        ui(station).mnuExit->trigger();
        QCOMPARE(asked, useAdminPassword);
        QCOMPARE(station.hasExited(), exits);
        QCOMPARE(script.texts(), messages);
        // value(0) yields an empty string when nothing was recorded, so the comparison fails
        // instead of reading past the end.
        QCOMPARE(rec.keyboard.changes.value(0), QStringLiteral("on"));
        QVERIFY(station.activateEnabled());
    }

    // The first call has no employee and must stop at the message without opening a window, as no
    // callback is waiting to close one.
    void viewScheduleGetsTheEmployee()
    {
        ScratchDatabase scratch;
        auto db = scratch.open();
        fillStation(*db);
        MessageScript script;
        frmZelpunch station(*db);
        QVERIFY(station.FormLoad());
        station.ViewSchedule();
        QCOMPARE(script.texts(), QStringList{"You must first select a valid employee"});
        QTest::keyClicks(ui(station).txtUserId, QStringLiteral("104"));
        QString name, id;
        whenModal<frmViewSchedule>([&](frmViewSchedule* v) {
            name = v->lblViewEmpName->text();
            id = v->lblViewEmpId->text();
            QVERIFY(!station.activateEnabled());
            v->reject();
        });
        ui(station).mnuViewSchedule->trigger();
        QCOMPARE(name, QStringLiteral("Cole, Cy"));
        QCOMPARE(id, QStringLiteral("104"));
        QCOMPARE(ui(station).txtUserId->text(), QString());
        QVERIFY(station.activateEnabled());
    }

    void enrollOpensTheListAfterThePassword()
    {
        ScratchDatabase scratch;
        auto db = scratch.open();
        fillStation(*db);
        MessageScript script;
        frmZelpunch station(*db);
        QVERIFY(station.FormLoad());
        const int employees = itemview::count(ui(station).lstName);
        // Starts at a count no list can have, so a list that never opened cannot pass the check.
        int listed = -1;
        whenModal<frmKeyboard>([&](frmKeyboard* k) {
            // Queued from inside the keyboard's callback. Queued next to it beforehand, it would
            // fire while the keyboard was still the active modal window, and the cast to
            // frmUsersToEnroll would fail.
            whenModal<frmUsersToEnroll>([&](frmUsersToEnroll* e) {
                listed = e->lstEmployees->count();
                e->reject();
            });
            typeOnKeyboard(k, QStringLiteral("boss1"));
            QTest::mouseClick(k->cmdKey[37], Qt::LeftButton);
        });
        // Someone added meanwhile: afterwards list and set still match row for row.
        QVERIFY(db->execute(
            QStringLiteral("INSERT INTO UserInfo (UserId, Name) VALUES ('120', 'Aaron, Al')")));
        ui(station).mnuEnrollFinger->trigger();
        // The extra employee was inserted after the station had loaded, so the enrolment list has
        // to be read from the database when it opens.
        QCOMPARE(listed, employees + 1);
        QVERIFY(script.shown.isEmpty());
        QVERIFY(station.activateEnabled());
        // The list is refilled in the background.
        QTRY_COMPARE(itemview::count(ui(station).lstName), employees + 1);
        // 'Aaron, Al' sorts ahead of the other names, so row 0 must now give 120. If the names
        // were refilled without their ids, this row would select somebody else.
        itemview::setCurrentRow(ui(station).lstName, 0);
        QCOMPARE(ui(station).txtUserId->text(), QStringLiteral("120"));
    }

    // With a null password stored, enrolment is refused before any keyboard appears, so no
    // callback is queued for the first trigger.
    void enrollNeedsTheAdministratorPassword()
    {
        ScratchDatabase scratch;
        auto db = scratch.open();
        fillStation(*db, 5, false, QVariant(QMetaType(QMetaType::QString)));
        MessageScript script;
        frmZelpunch station(*db);
        QVERIFY(station.FormLoad());
        ui(station).mnuEnrollFinger->trigger();
        QCOMPARE(script.texts(),
                 QStringList{"There is no Administrator password!  Please create a password for "
                             "Admin and try again."});
        QCOMPARE(script.shown[0].title, QStringLiteral("Error!"));

        // With a password set it asks even though UseAdminPassword is off; a wrong one stops.
        QVERIFY(db->execute(QStringLiteral("UPDATE Config SET AdminPassword = ?"),
                            {Passwords::hashAdmin(QStringLiteral("Boss1"))}));
        // texts() is compared as a whole list, so the first message must be dropped before the
        // second attempt.
        script.clear();
        whenModal<frmKeyboard>([&](frmKeyboard* k) {
            typeOnKeyboard(k, QStringLiteral("X"));
            QTest::mouseClick(k->cmdOK, Qt::LeftButton);
        });
        ui(station).mnuEnrollFinger->trigger();
        QCOMPARE(script.texts(),
                 QStringList{"Invalid Admin password!  Only the administrator can log in."});
        QVERIFY(station.activateEnabled());
    }
};

ZEL_TEST_MAIN_UI(TestFunctions)
#include "tst_functions.moc"
