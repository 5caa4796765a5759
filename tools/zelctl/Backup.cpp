// A consistent copy of a SQLite database while stations punch: the engine's online backup into
// a temporary file beside the target, checked, made durable, and only then renamed.
#include "Commands.h"

#include "Database.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>
#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// Closes the engine's handles however the copy ends.
struct Handle
{
    sqlite3* db = nullptr;
    ~Handle() { sqlite3_close_v2(db); }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(db)); }
};

bool integrityOk(sqlite3* db, QString* error)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    QStringList problems;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const QString line =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        if (line != QLatin1String("ok"))
            problems << line;
    }
    sqlite3_finalize(stmt);
    *error = problems.join(QStringLiteral("; "));
    return problems.isEmpty();
}

bool syncPath(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The whole database in one step: one read snapshot, so rows committed while the copy runs are
// either all in it or all out of it. Writers in WAL mode are not held up by it.
bool copyDatabase(const QString& from, const QString& to, int* pages, QString* error)
{
    Handle src;
    Handle dst;
    // The copy only reads; a writable handle lets the engine read a WAL database whose shared
    // memory file is missing, a read-only one serves a file we may not write.
    if (sqlite3_open_v2(QFile::encodeName(from).constData(), &src.db, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
        sqlite3_close_v2(src.db);
        src.db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(from).constData(), &src.db, SQLITE_OPEN_READONLY,
                            nullptr) != SQLITE_OK) {
            *error = src.error();
            return false;
        }
    }
    sqlite3_busy_timeout(src.db, 5000);
    if (sqlite3_open_v2(QFile::encodeName(to).constData(), &dst.db, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
        *error = dst.error();
        return false;
    }
    sqlite3_backup* backup = sqlite3_backup_init(dst.db, "main", src.db, "main");
    if (!backup) {
        *error = dst.error();
        return false;
    }
    QDeadlineTimer deadline(60000);
    int rc;
    while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (deadline.hasExpired())
            break;
        QThread::msleep(50);
    }
    *pages = sqlite3_backup_pagecount(backup);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        *error = rc == SQLITE_BUSY || rc == SQLITE_LOCKED
                     ? QStringLiteral("The database stayed locked for a minute.")
                     : dst.error();
        return false;
    }
    // One file, no journal beside it, so the rename moves the whole copy.
    if (sqlite3_exec(dst.db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        *error = dst.error();
        return false;
    }
    QString problems;
    if (!integrityOk(dst.db, &problems)) {
        *error = QStringLiteral("The copy fails the integrity check: %1").arg(problems);
        return false;
    }
    return true;
}

} // namespace

int runBackup(const QString& file, const QString& dest, bool replace)
{
    // Only one of our databases is copied; the check reads, never writes.
    if (!openForReading(file))
        return kExitFailed;
    QString why;
    QString target = dest;
    if (QFileInfo(dest).isDir())
        target = QDir(dest).filePath(QFileInfo(file).fileName());
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() &&
        targetInfo.canonicalFilePath() == QFileInfo(file).canonicalFilePath()) {
        complain(QStringLiteral("The copy cannot replace the database itself."));
        return kExitFailed;
    }
    if (targetInfo.exists() && !replace) {
        complain(QStringLiteral("%1 exists already; give --replace to write over it.").arg(target));
        return kExitFailed;
    }
    if (!QFileInfo(targetInfo.absolutePath()).isDir()) {
        complain(QStringLiteral("The folder %1 does not exist.").arg(targetInfo.absolutePath()));
        return kExitFailed;
    }
    QTemporaryFile part(target + QStringLiteral(".XXXXXX.part"));
    if (!part.open()) {
        complain(QStringLiteral("%1: %2").arg(target, part.errorString()));
        return kExitFailed;
    }
    int pages = 0;
    if (!copyDatabase(file, part.fileName(), &pages, &why)) {
        complain(QStringLiteral("The backup failed: %1").arg(why));
        return kExitFailed;
    }
    if (::fsync(part.handle()) != 0 || std::rename(QFile::encodeName(part.fileName()).constData(),
                                                   QFile::encodeName(target).constData()) != 0) {
        complain(QStringLiteral("The copy could not be stored as %1.").arg(target));
        return kExitFailed;
    }
    part.setAutoRemove(false);
    syncPath(targetInfo.absolutePath());
    inform(QStringLiteral("Backed up %1 to %2 (%3 pages).").arg(file, target).arg(pages));
    return kExitOk;
}
