// Files the programs create are not readable by other users, whatever umask they start under.
#include "Database.h"
#include "FileModes.h"
#include "Schema.h"
#include "Settings.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {
mode_t modeOf(const QString& path)
{
    struct stat st
    {
    };
    // A failed stat yields mode_t(-1), which has every bit set. The checks below then fail for a
    // missing file: it is not 0640, and masked with 0027 it is not 0.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return mode_t(-1);
    return st.st_mode & 0777;
}
} // namespace

class TestFileModes : public QObject
{
    Q_OBJECT
private slots:
    void createdFilesStayPrivate()
    {
        // The umask belongs to the whole process, so the old value is kept and put back at the end
        // for the tests that follow.
        const mode_t before = ::umask(0); // the most permissive start
        restrictNewFileModes();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Modes.zmr"));
        QString error;
        QVERIFY2(createDatabaseFile(path, &error), qPrintable(error));
        {
            // The database stays open through the mode checks, since SQLite normally deletes the
            // -wal and -shm files when the last connection closes.
            auto db = Database::open(path, {}, &error);
            QVERIFY2(db, qPrintable(error));
            // A write is needed to put something in the write-ahead log before its file is looked
            // for.
            QVERIFY(db->execute(QStringLiteral("INSERT INTO Config (UserDigits) VALUES (3)")));
            QVERIFY(QFile::exists(path + QStringLiteral("-wal")));
            // 0027 covers group write and everything for others. 0640 & 0027 is 0 and passes,
            // while 0644 & 0027 leaves 4 and fails.
            for (const QString& p :
                 {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
                QCOMPARE(modeOf(p) & 0027, mode_t(0));
        }
        InstallSettings s;
        s.databaseUser = QStringLiteral("zelmora");
        s.databasePassword = QStringLiteral("secret");
        QVERIFY(s.save(dir.path(), &error));
        QVERIFY(AccountFile::write(dir.path(), QStringLiteral("zelmora"), QStringLiteral("secret"),
                                   &error));
        QCOMPARE(modeOf(dir.filePath(InstallSettings::fileName())), mode_t(0640));
        QCOMPARE(modeOf(dir.filePath(AccountFile::fileName())), mode_t(0640));
        ::umask(before);
    }

    // The files holding the server password and the password hashes are private even when the
    // caller never narrowed the umask, and a rewrite keeps the keys it does not manage.
    void secretFilesArePrivateWithoutUmask()
    {
        const mode_t before = ::umask(0);
        QTemporaryDir dir;
        const QString settingsPath = dir.filePath(InstallSettings::fileName());
        {
            // The inner scope closes the file, so the seeded key is on disk before save() rewrites
            // it.
            QFile f(settingsPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[General]\nKeptKey=kept\n");
        }
        // In Qt's flags 0x6666 is read and write for owner, user, group and others, 0666 on disk.
        // save() must therefore narrow a file that already exists, not just create new ones
        // privately.
        QFile::setPermissions(settingsPath, QFileDevice::Permissions(0x6666));
        InstallSettings s;
        // A semicolon and quotes have a meaning of their own in INI files, so this password comes
        // back unchanged only if it is escaped on writing.
        s.databasePassword = QStringLiteral("se;cret \"quoted\"");
        QString error;
        QVERIFY2(s.save(dir.path(), &error), qPrintable(error));
        QVERIFY2(AccountFile::write(dir.path(), QStringLiteral("zelmora"), QStringLiteral("secret"),
                                    &error),
                 qPrintable(error));
        ::umask(before);
        QCOMPARE(modeOf(settingsPath), mode_t(0640));
        QCOMPARE(modeOf(dir.filePath(AccountFile::fileName())), mode_t(0640));
        QCOMPARE(InstallSettings::load(dir.path()).databasePassword, s.databasePassword);
        QCOMPARE(QSettings(settingsPath, QSettings::IniFormat).value("KeptKey").toString(),
                 QStringLiteral("kept"));
        QVERIFY(
            AccountFile::check(dir.path(), QStringLiteral("zelmora"), QStringLiteral("secret")));
        // Nothing is left beside them: no scratch folder, no temporary file.
        QCOMPARE(QDir(dir.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                     .size(),
                 2);
    }
};

ZEL_TEST_MAIN(TestFileModes)
#include "tst_file_modes.moc"
