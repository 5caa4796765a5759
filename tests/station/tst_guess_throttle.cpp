// Password guessing at the station is slowed after a few wrong tries.
#include "Audit.h"
#include "Devices.h"
#include "Doubles.h"
#include "GuessThrottle.h"
#include "StationUi.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "VMessage.h"
#include "Workplace.h"
#include "frmZelpunch.h"

#include "StationFunctions.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

using namespace workplace;

class TestGuessThrottle : public QObject
{
    Q_OBJECT
private slots:
    void delayDoublesUpToAMinute_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<qint64>("delay");
        QTest::newRow("four wrong: free") << 4 << qint64(0);
        QTest::newRow("fifth wrong") << 5 << qint64(1);
        QTest::newRow("sixth") << 6 << qint64(2);
        QTest::newRow("tenth") << 10 << qint64(32);
        QTest::newRow("eleventh: capped") << 11 << qint64(60);
        QTest::newRow("hundredth") << 100 << qint64(60);
    }
    void delayDoublesUpToAMinute()
    {
        QFETCH(int, failures);
        QFETCH(qint64, delay);
        QCOMPARE(GuessThrottle::delayAfter(failures), delay);
        GuessThrottle t;
        const DateTime now = monday(9, 0);
        for (int i = 0; i < failures; ++i)
            t.recordFailure(QStringLiteral("101"), now);
        QCOMPARE(t.secondsToWait(QStringLiteral("101"), now), delay);
        QCOMPARE(t.secondsToWait(QStringLiteral("102"), now), qint64(0)); // per employee
        // A clock set back an hour does not stretch the wait past a minute.
        QVERIFY(t.secondsToWait(QStringLiteral("101"), now.addSecs(-3600)) <= 60);
    }

    // Through the station window: five wrong passwords, then each try waits; a correct password
    // after the wait clocks in and clears the count.
    void stationSlowsGuessing()
    {
        ScratchDatabase scratch;
        auto db = scratch.open();
        fillStation(*db);
        ClockScope clock(monday(9, 0));
        RecordingBeeper beeper;
        Beeper::setInstance(&beeper);
        MessageScript script;
        frmZelpunch station(*db);
        station.setBeepPause(0);
        QVERIFY(station.FormLoad());
        station.ShowStation();
        auto attempt = [&](const QString& password) {
            script.clear();
            if (ui(station).txtUserId->text() != QLatin1String("105"))
                ui(station).txtUserId->setText(QStringLiteral("105"));
            ui(station).txtPassword->setText(password);
            QTest::mouseClick(ui(station).cmdClockInOut, Qt::LeftButton);
            return script.texts().value(0);
        };
        const QString wrong = QStringLiteral("Password Verification Failed! Try Again!");
        auto waitText = [](int s) {
            return QStringLiteral("Too many wrong passwords.  Please wait %1 seconds and try "
                                  "again.")
                .arg(s);
        };
        for (int i = 0; i < 5; ++i)
            QCOMPARE(attempt(QStringLiteral("x")), wrong);
        // Even the right password is not tried while the delay runs.
        QCOMPARE(attempt(QStringLiteral("5")), waitText(1));
        QCOMPARE(openRecords(*db, QStringLiteral("105")), 0);
        clock.clock.advanceSecs(1);
        QCOMPARE(attempt(QStringLiteral("x")), wrong);
        QCOMPARE(attempt(QStringLiteral("x")), waitText(2));
        QCOMPARE(station.passwordGuesses().failures(QStringLiteral("105")), 6);
        // Another employee is not held up.
        ui(station).txtUserId->clear();
        ui(station).txtUserId->setText(QStringLiteral("101"));
        ui(station).txtPassword->setText(QStringLiteral("1234"));
        QTest::mouseClick(ui(station).cmdClockInOut, Qt::LeftButton);
        QCOMPARE(openRecords(*db, QStringLiteral("101")), 1);

        clock.clock.advanceSecs(2);
        QCOMPARE(attempt(QStringLiteral("5")), QStringLiteral("Clocked IN Successfully!"));
        QCOMPARE(openRecords(*db, QStringLiteral("105")), 1);
        QCOMPARE(station.passwordGuesses().failures(QStringLiteral("105")), 0);
        // The administrator sees every wrong password that was checked (the ones refused
        // unchecked during a delay are no guesses), and a correct one does not wipe them.
        QSqlQuery q;
        QVERIFY(db->query(q, QStringLiteral("SELECT Failures, LastFailure FROM PasswordFailures "
                                            "WHERE UserId = '105'")) &&
                q.next());
        QCOMPARE(q.value(0).toInt(), 6);
        QCOMPARE(DateTime::fromVariant(q.value(1)).value_or(DateTime()), monday(9, 0).addSecs(1));
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM PasswordFailures")).toInt(), 1);
        // Each counted guess is also on record in the audit log, with the count before and after.
        const auto history =
            audit::history(*db, QStringLiteral("PasswordFailures"), QStringLiteral("105"));
        QCOMPARE(history.size(), 6);
        QCOMPARE(history.first().action, QStringLiteral("insert"));
        QCOMPARE(history.last().action, QStringLiteral("update"));
        QVERIFY2(history.last().changes.contains(QLatin1String("\"Failures\":[5,6]")),
                 qPrintable(history.last().changes));
        Beeper::setInstance(nullptr);
    }

    // The administrator's password at Exit is slowed and counted the same way; the keyboard
    // closing by its time-out is no guess.
    void adminPasswordGuessingIsSlowed()
    {
        ScratchDatabase scratch;
        auto db = scratch.open();
        fillStation(*db, 5, true);
        ClockScope clock(monday(9, 0));
        RecordingBeeper beeper;
        Beeper::setInstance(&beeper);
        MessageScript script;
        frmZelpunch station(*db);
        QVERIFY(station.FormLoad());
        // Answers the keyboard with `typed` (empty: lets it time out); false if it never came.
        auto exitWith = [&](const QString& typed) {
            script.clear();
            bool shown = false;
            QTimer::singleShot(0, qApp, [&] {
                auto* k = qobject_cast<frmKeyboard*>(QApplication::activeModalWidget());
                if (!k)
                    return;
                shown = true;
                if (typed.isEmpty()) {
                    k->tmrTimeOut->setInterval(10);
                    k->tmrTimeOut->start();
                    return;
                }
                k->txtPassword->setText(typed);
                QTest::mouseClick(k->cmdOK, Qt::LeftButton);
            });
            ui(station).mnuExit->trigger();
            // A keyboard that never opened leaves the answering timer pending: let it run now,
            // while what it refers to still exists.
            QCoreApplication::processEvents();
            return shown;
        };
        const QString adminKey = QStringLiteral("admin");
        QVERIFY(exitWith(QString()));
        QCOMPARE(station.passwordGuesses().failures(adminKey), 0);
        for (int i = 0; i < 5; ++i)
            QVERIFY(exitWith(QStringLiteral("WRONG")));
        QCOMPARE(station.passwordGuesses().failures(adminKey), 5);
        // Counted in the database and the audit log like an employee's guesses.
        QCOMPARE(db->scalar(QStringLiteral("SELECT Failures FROM PasswordFailures WHERE UserId = "
                                           "?"),
                            {adminKey})
                     .toInt(),
                 5);
        QCOMPARE(audit::history(*db, QStringLiteral("PasswordFailures"), adminKey).size(), 5);
        // While the delay runs the keyboard does not even open, not even for the right password.
        QVERIFY(!exitWith(QStringLiteral("BOSS1")));
        QCOMPARE(script.texts(),
                 QStringList{QStringLiteral(
                     "Too many wrong passwords.  Please wait 1 seconds and try again.")});
        QVERIFY(!station.hasExited());
        clock.clock.advanceSecs(1);
        QVERIFY(exitWith(QStringLiteral("BOSS1")));
        QVERIFY(station.hasExited());
        QCOMPARE(station.passwordGuesses().failures(adminKey), 0);
        Beeper::setInstance(nullptr);
    }
};

ZEL_TEST_MAIN_UI(TestGuessThrottle)
#include "tst_guess_throttle.moc"
