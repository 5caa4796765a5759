// A station's first start, with no database remembered: the administrator chooses the
// workplace's database, and a database with an administrator password asks for it.
#include "Dialogs.h"
#include "Doubles.h"
#include "TestMain.h"

#include "OpenDatabase.h"
#include "Passwords.h"
#include "Schema.h"
#include "Settings.h"
#include "StationFirstRun.h"
#include "StationFunctions.h"
#include "VMessage.h"

#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The station's question, answered when it shows; `then` is set up for the window that follows.
void choose(const char* button, std::function<void()> then = {})
{
    onDialog<QMessageBox>([button, then](QMessageBox* box) {
        if (then)
            then();
        box->findChild<QPushButton*>(QLatin1String(button))->click();
    });
}

void typePassword(const QString& text, std::function<void()> then = {})
{
    onDialog<frmKeyboard>([text, then](frmKeyboard* kb) {
        if (then)
            then();
        kb->txtPassword->setText(text);
        kb->cmdOK->click();
    });
}

QString remembered()
{
    return Settings::read(QStringLiteral("Zelpunch"), QStringLiteral("General"),
                          QStringLiteral("FileName"));
}

} // namespace

class TestStationFirstRun : public QObject
{
    Q_OBJECT

    QTemporaryDir programDir;
    QTemporaryDir folder;

    std::unique_ptr<Database> start()
    {
        DatabaseProfile profile = DatabaseProfile::station();
        profile.firstRun = askStationDatabase;
        profile.confirmFirstRun = confirmStationAdministrator;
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
        Settings::write(QStringLiteral("Zelpunch"), QStringLiteral("General"),
                        QStringLiteral("FileName"), QString());
    }

    // A wrong administrator password forgets the choice and asks again; the right one (the
    // station's check ignores letter case) opens the database and remembers it.
    void fileWithAdministratorPassword()
    {
        const QString path = QDir(folder.path()).filePath(QStringLiteral("guarded.zmr"));
        QVERIFY(createDatabaseFile(path));
        {
            QString error;
            auto db = Database::open(path, OpenOptions{}, &error);
            QVERIFY2(db, qPrintable(error));
            QVERIFY(db->execute(QStringLiteral("INSERT INTO Config (UserDigits, "
                                               "UseAdminPassword, AdminPassword) VALUES (3, ?, "
                                               "?)"),
                                {true, Passwords::hashAdmin(QStringLiteral("Secret"))}));
        }
        FileDialog::setNextFileName(path);
        FileDialog::setNextFileName(path);
        choose("cmdFile", [] {
            typePassword(QStringLiteral("wrong"),
                         [] { choose("cmdFile", [] { typePassword(QStringLiteral("SECRET")); }); });
        });
        MessageScript script;
        auto db = start();
        QVERIFY(db);
        QCOMPARE(db->location(), path);
        QCOMPARE(script.texts(), QStringList{QStringLiteral("Invalid Admin password!  Only the "
                                                            "administrator can choose the "
                                                            "database.")});
        QCOMPARE(remembered(), path);
        QVERIFY(!FileDialog::hasQueued());
    }

    // A database without a password opens at once; a cancelled file dialog and a bad server
    // address come back to the question, and Quit ends without a further word.
    void wrongTurnsAndQuit()
    {
        const QString open = QDir(folder.path()).filePath(QStringLiteral("open.zmr"));
        QVERIFY(createDatabaseFile(open));
        FileDialog::setNextFileName(open);
        choose("cmdFile");
        {
            MessageScript script;
            auto db = start();
            QVERIFY(db);
            QVERIFY(script.shown.isEmpty());
        }
        init();
        FileDialog::setNextFileName(QString());
        choose("cmdFile", [] {
            choose("cmdServer", [] {
                onDialog<QInputDialog>([](QInputDialog* input) {
                    choose("cmdQuit");
                    input->setTextValue(QStringLiteral("nowhere"));
                    input->accept();
                });
            });
        });
        MessageScript script;
        QVERIFY(!start());
        QCOMPARE(script.texts(), QStringList{QStringLiteral("nowhere is not a server address: "
                                                            "it starts with postgresql://.")});
        QVERIFY(remembered().isEmpty());
    }
};

ZEL_TEST_MAIN_UI(TestStationFirstRun)
#include "tst_first_run.moc"
