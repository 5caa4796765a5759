// The administration program keeps its hold on an open database file: its dialogs list the
// file's folder without dropping the engine's locks, another program closing the database
// never takes the journal away, and a journal taken away all the same is noticed before
// anything is written into it.
#include "AdminFixture.h"
#include "AdminLogic.h"
#include "Dialogs.h"
#include "Doubles.h"
#include "FileInUse.h"
#include "FileLists.h"
#include "OpenDatabase.h"
#include "PunchLogic.h"
#include "ScheduleReportsTab.h"
#include "TestSupport.h"
#include "VMessage.h"
#include "Workplace.h"
#include "frmExport.h"
#include "frmMain.h"
#include "frmSchedule.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using namespace workplace;

namespace {

const char* const kChildDatabase = "ZEL_LOCKS_STATION_DB";
const char* const kChildPunch = "ZEL_LOCKS_STATION_PUNCH";
const char* const kChildPlain = "ZEL_LOCKS_PLAIN_CLOSE";

// The station's punch in a process of its own: the database opened as a station opens it, one
// clock-in or clock-out written through the station's own punch code, and the program ends.
int stationChild(const QString& path, const QString& punch)
{
    QString error;
    auto db = Database::open(path, OpenOptions{}, &error);
    if (!db) {
        std::printf("failed: %s\n", qPrintable(error));
        return 1;
    }
    PunchLogic logic(*db);
    PunchEmployee e;
    e.userId = QStringLiteral("101");
    e.name = QStringLiteral("Abel");
    const DateTime t = punch == QLatin1String("in") ? DateTime::fromDate(2026, 12, 14, 8, 0, 0)
                                                    : DateTime::fromDate(2026, 12, 14, 16, 0, 0);
    PunchLogic::Outcome outcome;
    if (punch == QLatin1String("in")) {
        outcome = logic.clockIn(e.userId, t, false);
    } else {
        PunchLogic::ClockOutResult result;
        outcome = logic.clockOut(e, t, result);
    }
    std::printf(outcome == PunchLogic::Outcome::Written ? "written\n" : "failed: %s\n",
                qPrintable(logic.lastErrorText()));
    return outcome == PunchLogic::Outcome::Written ? 0 : 1;
}

// Another program on the database that does not keep the journal: it checkpoints and deletes
// the journal when it closes, if it finds nobody else holding the file.
int plainChild(const QString& path)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("x"));
        db.setDatabaseName(path);
        if (!db.open() || !QSqlQuery(db).exec(QStringLiteral("SELECT COUNT(*) FROM UserInfo")))
            return 1;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("x"));
    return 0;
}

bool runChild(const char* variable, const QString& path, const QString& punch = {})
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), path);
    env.insert(QString::fromLatin1(kChildPunch), punch);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForStarted() || !child.waitForFinished(120000))
        return false;
    const QByteArray said = child.readAllStandardOutput();
    if (child.exitCode() != 0)
        qWarning("child: %s", said.constData());
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

// Asked from another process, where F_GETLK reports the locks this process holds.
bool lockHeldByUs(const QString& path, off_t start, off_t length)
{
    const QByteArray name = QFile::encodeName(path);
    const pid_t us = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            ::_exit(2);
        struct flock probe
        {
        };
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = start;
        probe.l_len = length;
        if (::fcntl(fd, F_GETLK, &probe) != 0)
            ::_exit(2);
        ::_exit(probe.l_type != F_UNLCK && probe.l_pid == us ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The engine's shared lock on the database file, and its lock on the shared memory that tells
// every later program that the journal is in use.
bool engineLocksHeld(const QString& path)
{
    return lockHeldByUs(path, 0x40000000 + 2, 510) &&
           lockHeldByUs(path + QStringLiteral("-shm"), 128, 1);
}

// Waits until the model has listed the folder of the database, types and icons included: the
// model looks those up as it takes in the files, so a file that is in the model was looked at.
bool listed(QFileSystemModel& model, const QString& database)
{
    const QString folder = QFileInfo(database).absolutePath();
    auto done = std::make_shared<bool>(false);
    QObject::connect(&model, &QFileSystemModel::directoryLoaded, &model,
                     [done, folder](const QString& path) { *done = *done || path == folder; });
    const auto allThere = [&] {
        for (const char* side : {"", "-wal", "-shm"})
            if (!model.index(database + QLatin1String(side)).isValid())
                return false;
        return true;
    };
    return QTest::qWaitFor([&] { return *done || allThere(); }, 60000);
}

// The file dialog opened by `start` is shown on the database's folder, lists it, and is
// cancelled.
bool listInModalDialog(const std::function<void()>& start, const QString& database)
{
    bool ok = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (auto* model = dialog->findChild<QFileSystemModel*>()) {
            auto done = std::make_shared<bool>(false);
            const QString folder = QFileInfo(database).absolutePath();
            QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog,
                             [done, folder](const QString& p) { *done = *done || p == folder; });
            dialog->setDirectory(folder);
            ok = QTest::qWaitFor([&] { return *done; }, 60000);
        }
        dialog->reject();
    });
    start();
    return ok;
}

void addAbel(Database& db)
{
    QVERIFY(bEnsureConfigRow(db));
    QVERIFY(addClockEmployee(db, QStringLiteral("101"), QStringLiteral("Abel")));
}

} // namespace

class TestFileLocks : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetAdminSettings(); }

    // Each way the program lists or looks at the database's folder keeps the engine's locks.
    void dialogsKeepTheLocks_data()
    {
        QTest::addColumn<QString>("way");
        for (const char* way : {"save schedule as PDF", "print schedule", "export browse",
                                "open database dialog", "open the open file again", "in-use check"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }
    void dialogsKeepTheLocks()
    {
        QFETCH(QString, way);
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        auto main = openMain(scratch);
        Database& db = main->database();
        const QString path = QFileInfo(scratch.location()).absoluteFilePath();
        const QString folder = QFileInfo(path).absolutePath();
        QVERIFY(
            db.execute(QStringLiteral("INSERT INTO UserInfo (UserId, Name) VALUES ('7', 'x')")));
        QVERIFY2(engineLocksHeld(path), "the locks are held after opening");

        MessageScript script;
        if (way == QLatin1String("save schedule as PDF")) {
            frmSchedule w(db);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            part<QTabWidget>(&w, "tabSchedule")->setCurrentIndex(frmSchedule::TabReports);
            QVERIFY(listInModalDialog(
                [&] { part<ScheduleReportsTab>(&w, "tabReports")->cmdSavePdf_Click(); }, path));
        } else if (way == QLatin1String("print schedule")) {
            // The print dialog's file name completer lists the home folder as it is made.
            const QByteArray home = qgetenv("HOME");
            qputenv("HOME", QFile::encodeName(folder));
            frmSchedule w(db);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            part<QTabWidget>(&w, "tabSchedule")->setCurrentIndex(frmSchedule::TabReports);
            bool ok = false;
            QTimer::singleShot(0, [&] {
                QWidget* dialog = QApplication::activeModalWidget();
                if (!dialog)
                    return;
                if (auto* model = dialog->findChild<QFileSystemModel*>())
                    ok = listed(*model, path);
                dialog->close();
            });
            part<ScheduleReportsTab>(&w, "tabReports")->cmdPrint_Click();
            qputenv("HOME", home);
            QVERIFY(ok);
        } else if (way == QLatin1String("export browse")) {
            ReportVariables variables;
            frmExport w(db, 1, QStringLiteral("Staff"), variables);
            w.show();
            w.cmdBrowse->click();
            w.setExportFolder(folder);
            auto* model = qobject_cast<QFileSystemModel*>(w.filFiles->model());
            QVERIFY(model);
            QVERIFY(listed(*model, path));
        } else if (way == QLatin1String("open database dialog")) {
            QVERIFY(!FileDialog::hasQueued());
            QVERIFY(listInModalDialog(
                [&] {
                    FileDialog::getOpenFileName(main.get(), QStringLiteral("Open Database File"),
                                                folder, QStringLiteral("*.zmr"),
                                                QStringLiteral("*.zmr"));
                },
                path));
        } else if (way == QLatin1String("open the open file again")) {
            QString error;
            auto again = Database::open(path, OpenOptions{}, &error);
            QVERIFY2(again, qPrintable(error));
        } else {
            QVERIFY(databaseFileInUse(path));
        }
        QVERIFY2(engineLocksHeld(path), qPrintable(way));
        QVERIFY(
            db.execute(QStringLiteral("INSERT INTO UserInfo (UserId, Name) VALUES ('8', 'y')")));
    }

    // The whole day of a site: the administration program holds the database and lists its
    // folder, a station punches in and exits, the administrator saves, the station punches out
    // and exits, the administration program exits. Everything acknowledged is in the file.
    void stationsComeAndGo()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        {
            auto db = scratch.open();
            addAbel(*db);
        }
        const QString path = QFileInfo(scratch.location()).absoluteFilePath();
        const QString folder = QFileInfo(path).absolutePath();
        {
            auto main = openMain(scratch);
            Database& admin = main->database();
            ReportVariables variables;
            {
                frmExport w(admin, 1, QStringLiteral("Staff"), variables);
                w.show();
                w.cmdBrowse->click();
                w.setExportFolder(folder);
                QVERIFY(listed(*qobject_cast<QFileSystemModel*>(w.filFiles->model()), path));
            }
            QVERIFY(runChild(kChildDatabase, path, QStringLiteral("in")));
            QVERIFY2(QFileInfo::exists(path + QStringLiteral("-wal")),
                     "the station's exit kept the journal");
            QVERIFY(admin.beginWrite());
            QVERIFY(admin.execute(QStringLiteral("UPDATE UserInfo SET Name = 'Abel Saved' WHERE "
                                                 "UserId = '101'")));
            QVERIFY(admin.commit());
            QVERIFY(runChild(kChildDatabase, path, QStringLiteral("out")));
        }
        auto after = scratch.open();
        QCOMPARE(after->scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
        QCOMPARE(after->scalar(QStringLiteral("SELECT Name FROM UserInfo WHERE UserId = '101'"))
                     .toString(),
                 QStringLiteral("Abel Saved"));
        QCOMPARE(after
                     ->scalar(QStringLiteral("SELECT COUNT(*) FROM HoursWorked WHERE UserId = "
                                             "'101' AND TimeOut IS NOT NULL AND TotalTime = 480"))
                     .toInt(),
                 1);
    }

    // Locks dropped all the same (a descriptor of the file closed here) and the journal deleted
    // by a program that closed last: the next write goes to the file through a new connection,
    // the user is told which file went, and nothing is written back over the file at exit.
    void journalTakenAway_data()
    {
        QTest::addColumn<bool>("duringTransaction");
        QTest::newRow("before a write") << false;
        QTest::newRow("during a write") << true;
    }
    void journalTakenAway()
    {
        QFETCH(bool, duringTransaction);
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        const QString path = QFileInfo(scratch.location()).absoluteFilePath();
        MessageScript script;
        {
            auto admin = scratch.open();
            addAbel(*admin);
            QVERIFY(admin->execute(QStringLiteral("UPDATE UserInfo SET Name = 'First' WHERE "
                                                  "UserId = '101'")));
            if (duringTransaction)
                QVERIFY(admin->beginWrite());
            for (const char* side : {"", "-wal", "-shm"}) {
                const int fd = ::open(QFile::encodeName(path + QLatin1String(side)).constData(),
                                      O_RDONLY | O_CLOEXEC);
                QVERIFY(fd >= 0);
                ::close(fd);
            }
            QVERIFY(!engineLocksHeld(path));
            QVERIFY(runChild(kChildPlain, path));
            QVERIFY2(!QFileInfo::exists(path + QStringLiteral("-wal")),
                     "the other program deleted the journal");
            QVERIFY(runChild(kChildDatabase, path, QStringLiteral("in")));

            if (duringTransaction) {
                QVERIFY(admin->execute(QStringLiteral("UPDATE UserInfo SET Name = 'Lost' WHERE "
                                                      "UserId = '101'")));
                QVERIFY(!admin->commit());
                QVERIFY(admin->lastErrorText().contains(QLatin1String("was not saved")));
            }
            QVERIFY(admin->beginWrite());
            QVERIFY(admin->execute(QStringLiteral("UPDATE UserInfo SET Name = 'Second' WHERE "
                                                  "UserId = '101'")));
            QVERIFY(admin->commit());
            QCOMPARE(script.shown.size(), 1);
            QVERIFY2(script.shown[0].text.contains(path + QStringLiteral("-wal")),
                     qPrintable(script.shown[0].text));
            QVERIFY(engineLocksHeld(path));
        }
        auto after = scratch.open();
        QCOMPARE(after->scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
        QCOMPARE(after->scalar(QStringLiteral("SELECT Name FROM UserInfo WHERE UserId = '101'"))
                     .toString(),
                 QStringLiteral("Second"));
        QCOMPARE(
            after->scalar(QStringLiteral("SELECT COUNT(*) FROM HoursWorked WHERE UserId = '101'"))
                .toInt(),
            1);
    }
};

int main(int argc, char** argv)
{
    const QString childDb = qEnvironmentVariable(kChildDatabase);
    const QString plainDb = qEnvironmentVariable(kChildPlain);
    if (!childDb.isEmpty() || !plainDb.isEmpty()) {
        QCoreApplication app(argc, argv);
        return childDb.isEmpty() ? plainChild(plainDb)
                                 : stationChild(childDb, qEnvironmentVariable(kChildPunch));
    }
    QApplication app(argc, argv);
    registerFileTypes(); // as the programs do: the types beside the executables
    installUiPrompter();
    TestFileLocks t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_file_locks.moc"
