// The administration program's first start, with no database remembered: each choice ends in
// an open database or back at the choice, never in an exit nobody asked for.
#include "AuditSupport.h"
#include "Dialogs.h"
#include "Doubles.h"
#include "TestMain.h"

#include "AdminFixture.h"

#include "OpenDatabase.h"
#include "Schema.h"
#include "Settings.h"
#include "TestSupport.h"
#include "VMessage.h"
#include "frmFirstRun.h"
#include "frmMain.h"

#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <functional>

namespace {

// The first-start choice, answered when it shows; `then` is set up for the window that follows.
void choose(const char* button, std::function<void()> then = {})
{
    onDialog<frmFirstRun>([button, then](frmFirstRun* w) {
        if (then)
            then();
        w->findChild<QPushButton*>(QLatin1String(button))->click();
    });
}

QString remembered()
{
    return Settings::read(QStringLiteral("Zelmadm"), QStringLiteral("General"),
                          QStringLiteral("FileName"));
}

} // namespace

class TestFirstRun : public QObject
{
    Q_OBJECT

    QTemporaryDir programDir;
    QTemporaryDir documents;
    QTemporaryDir data;

    std::unique_ptr<Database> start()
    {
        DatabaseProfile profile = DatabaseProfile::admin();
        profile.firstRun = [&] { return askFirstRun(documents.path(), data.path()); };
        return OpenDatabaseFile(profile, programDir.path());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(setUpEngineAccount(programDir.path(), QStringLiteral("zelmora"),
                                   QStringLiteral("s3cret"), false));
    }
    void init()
    {
        resetAdminSettings();
        Settings::write(QStringLiteral("Zelmadm"), QStringLiteral("General"),
                        QStringLiteral("FileName"), QString());
    }

    // A new workplace database in the documents folder, from the master database, remembered,
    // and opened at the Configuration tab; a second one never replaces the first.
    void createNew()
    {
        for (const QString& name :
             {QStringLiteral("Workplace.zmr"), QStringLiteral("Workplace 2.zmr")}) {
            choose("cmdCreate");
            MessageScript script;
            auto db = start();
            QVERIFY(db);
            QVERIFY(script.shown.isEmpty());
            const QString path = QDir(documents.path()).filePath(name);
            QCOMPARE(QFileInfo(db->location()).absoluteFilePath(), path);
            QCOMPARE(remembered(), db->location());
            QVERIFY(db->scalar(QStringLiteral("SELECT COUNT(*) FROM SchemaInfo")).toInt() == 1);
            frmMain main(std::move(db));
            main.FormLoad();
            QCOMPARE(control<QTabWidget>(main, "tabMain")->currentIndex(),
                     int(frmMain::kConfigurationTab));
            Settings::write(QStringLiteral("Zelmadm"), QStringLiteral("General"),
                            QStringLiteral("FileName"), QString());
        }
    }

    // The file dialog cancelled, a bad server address, then the demo database: every wrong turn
    // comes back to the choice.
    void wrongTurnsComeBack()
    {
        FileDialog::setNextFileName(QString()); // the open dialog, cancelled
        choose("cmdOpen", [] {
            choose("cmdServer", [] {
                onDialog<QInputDialog>([](QInputDialog* input) {
                    choose("cmdDemo");
                    input->setTextValue(QStringLiteral("not a server"));
                    input->accept();
                });
            });
        });
        MessageScript script;
        auto db = start();
        QVERIFY(db);
        QCOMPARE(script.texts(),
                 QStringList{QStringLiteral("not a server is not a server address: it starts "
                                            "with postgresql://.")});
        QCOMPARE(db->location(), QDir(data.path()).filePath(QStringLiteral("demo.zmr")));
        QVERIFY(db->scalar(QStringLiteral("SELECT COUNT(*) FROM UserInfo")).toInt() > 0);
    }

    // An existing file chosen in the dialog; a file that does not open brings the choice back.
    void openExisting()
    {
        const QString good = QDir(documents.path()).filePath(QStringLiteral("site.zmr"));
        QVERIFY(createDatabaseFile(good));
        const QString bad = QDir(documents.path()).filePath(QStringLiteral("notes.zmr"));
        QFile(bad).open(QIODevice::WriteOnly);
        FileDialog::setNextFileName(bad);
        FileDialog::setNextFileName(good);
        choose("cmdOpen", [] { choose("cmdOpen"); });
        MessageScript script;
        auto db = start();
        QVERIFY(db);
        QCOMPARE(db->location(), good);
        QCOMPARE(script.texts(),
                 QStringList{QStringLiteral("Cannot Locate Database or Database is read only.")});
        QCOMPARE(remembered(), good);
    }

    // A server address typed in: the connection is made with the installation's login and
    // checked as at every opening, and the address remembered.
    void connectToServer()
    {
        if (!ScratchDatabase::postgresConfigured())
            QSKIP("no PostgreSQL server configured");
        ScratchDatabase server(QStringLiteral("postgresql"));
        QVERIFY2(server.ok(), qPrintable(server.error()));
        QTemporaryDir serverSite;
        // The administration's own login (the one that owns the tables is refused).
        const QString address = auditsupport::adminAddress(server);
        QVERIFY(!address.isEmpty());
        QVERIFY(setUpEngineAccount(serverSite.path(), QUrl(address).userName(),
                                   ScratchDatabase::serverPassword(), false));
        choose("cmdServer", [address] {
            onDialog<QInputDialog>([address](QInputDialog* input) {
                input->setTextValue(address);
                input->accept();
            });
        });
        DatabaseProfile profile = DatabaseProfile::admin();
        profile.firstRun = [&] { return askFirstRun(documents.path(), data.path()); };
        MessageScript script;
        auto db = OpenDatabaseFile(profile, serverSite.path());
        QVERIFY(db);
        QCOMPARE(db->engine(), Engine::PostgreSQL);
        QVERIFY(script.shown.isEmpty());
        QCOMPARE(remembered(), address);
    }

    // Quit ends the program without a further word, and nothing is remembered.
    void quitEnds()
    {
        choose("cmdQuit");
        MessageScript script;
        QVERIFY(!start());
        QVERIFY(script.shown.isEmpty());
        QVERIFY(remembered().isEmpty());
    }
};

ZEL_TEST_MAIN_UI(TestFirstRun)
#include "tst_first_run.moc"
