// Files the programs create are not readable by other users, whatever umask they start under.
#include "Database.h"
#include "FileModes.h"
#include "Schema.h"
#include "Settings.h"
#include "TestMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {
mode_t modeOf(const QString& path)
{
    struct stat st
    {
    };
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
        const mode_t before = ::umask(0); // the most permissive start
        restrictNewFileModes();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Modes.zmr"));
        QString error;
        QVERIFY2(createDatabaseFile(path, &error), qPrintable(error));
        {
            auto db = Database::open(path, {}, &error);
            QVERIFY2(db, qPrintable(error));
            QVERIFY(db->execute(QStringLiteral("INSERT INTO Config (UserDigits) VALUES (3)")));
            QVERIFY(QFile::exists(path + QStringLiteral("-wal")));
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
};

ZEL_TEST_MAIN(TestFileModes)
#include "tst_file_modes.moc"
