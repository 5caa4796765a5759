// Ending the station while its configuration cannot be read still needs the administrator.
#include "Devices.h"
#include "Doubles.h"
#include "StationFunctions.h"
#include "StationUi.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "VMessage.h"
#include "Workplace.h"
#include "frmZelpunch.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace workplace;

// Each row loads a working station, breaks its access to the configuration from a second
// connection, and then chooses Exit.
class TestExitGuard : public QObject
{
    Q_OBJECT
private slots:
    // Gives three rows for each engine and breakage, so PostgreSQL gets six. The row without a
    // password expects no keyboard, which is why it types nothing and must not exit.
    void exitFailsClosed_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("breakage"); // "table" renamed away, "server" connection killed
        QTest::addColumn<bool>("passwordSet");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("exits");
        for (const QString& engine : ScratchDatabase::engines()) {
            QStringList breakages{QStringLiteral("table")};
            // Ending a connection from outside needs a server process behind it, so only
            // PostgreSQL gets this breakage.
            if (engine == QLatin1String("postgresql"))
                breakages << QStringLiteral("server");
            for (const QString& b : breakages) {
                const QByteArray tag = (engine + QLatin1Char(' ') + b + QLatin1Char(' ')).toUtf8();
                QTest::newRow(tag + "right password") << engine << b << true << "boss1" << true;
                QTest::newRow(tag + "wrong password") << engine << b << true << "boss" << false;
                QTest::newRow(tag + "no password known")
                    << engine << b << false << QString() << false;
            }
        }
    }
    void exitFailsClosed()
    {
        QFETCH(QString, breakage);
        QFETCH(bool, passwordSet);
        QFETCH(QString, typed);
        QFETCH(bool, exits);
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        // UseAdminPassword is off at start-up: the administrator may have switched it on since.
        fillStation(*db, 5, false,
                    passwordSet ? QVariant(cachedHash(QStringLiteral("Boss1"), true))
                                : QVariant(QMetaType(QMetaType::QString)));
        RecordingKeyboardState keyboard;
        // The station reaches the recorder through this global pointer. It points at a local
        // object, so it is cleared again once Exit has returned.
        KeyboardState::setInstance(&keyboard);
        MessageScript script;
        frmZelpunch station(*db);
        // Loading has to come before the breakage: the station starts with a readable
        // configuration and loses it while running.
        QVERIFY(station.FormLoad());

        // A separate connection does the damage, so it still works after the station's own
        // connection has been ended.
        auto other = scratch.open();
        if (breakage == QLatin1String("table")) {
            QVERIFY(other->execute(QStringLiteral("ALTER TABLE Config RENAME TO ConfigAway")));
        } else {
            // pg_backend_pid() names the session that asks, so it must be asked over db, the
            // station's connection, while the termination is sent over the other one.
            const QVariant pid = db->scalar(QStringLiteral("SELECT pg_backend_pid()"));
            QVERIFY(other->execute(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}));
        }

        bool asked = false;
        // Queued before the trigger because Exit blocks while the keyboard is up; the timer then
        // fires inside the keyboard's own event loop.
        QTimer::singleShot(0, qApp, [&] {
            auto* k = qobject_cast<frmKeyboard*>(QApplication::activeModalWidget());
            if (!k)
                return;
            asked = true;
            // Letters sit at keys 0 to 25 and digits at 26 to 35, so "boss1" presses 1, 14, 18, 18
            // and 27.
            for (QChar c : typed)
                QTest::mouseClick(k->cmdKey[size_t(c.isDigit() ? 26 + c.digitValue()
                                                               : c.toUpper().unicode() - 'A')],
                                  Qt::LeftButton);
            QTest::mouseClick(k->cmdOK, Qt::LeftButton);
        });
        ui(station).mnuExit->trigger();
        KeyboardState::setInstance(nullptr);
        // Without a known password there is nothing to check an answer against, so the keyboard
        // must stay away and the message below takes its place.
        QCOMPARE(asked, passwordSet);
        QCOMPARE(station.hasExited(), exits);
        if (!passwordSet)
            QCOMPARE(script.texts(), QStringList{"The configuration cannot be read, so the "
                                                 "station cannot be ended now.  Please try "
                                                 "again later."});
        if (breakage == QLatin1String("table"))
            QVERIFY(other->execute(QStringLiteral("ALTER TABLE ConfigAway RENAME TO Config")));
    }
};

ZEL_TEST_MAIN_UI(TestExitGuard)
#include "tst_exit_guard.moc"
