/*
 * Tells whether a SQLite file is open in this process or locked by another one, and controls what
 * closing a connection does to its write-ahead log. Files are told apart by device and inode, so
 * two paths to one file count as the same. The open counts are shared between threads under
 * g_openLock, and the opened and closed notes must come in pairs. An in-use query consults these
 * counts before it probes the lock bytes.
 */
#include "FileInUse.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// SQLite's lock bytes start at the pending byte (1 GiB) and span its shared range.
constexpr off_t kLockStart = 0x40000000;
// One pending byte, one reserved byte and 510 shared bytes.
constexpr off_t kLockLength = 512;

struct FileKey
{
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileKey& o) const { return device == o.device && inode == o.inode; }
};
size_t qHash(const FileKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.device, k.inode);
}

bool keyOf(const QString& path, FileKey* key)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    key->device = quint64(st.st_dev);
    key->inode = quint64(st.st_ino);
    return true;
}

QMutex g_openLock;
QHash<FileKey, int>& openHere()
{
    static QHash<FileKey, int> files;
    return files;
}

// Only for a file this process does not hold: the descriptor opened here is closed again.
bool lockedByOtherProcess(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe
    {
    };
    // A write lock conflicts with read locks too, so asking for one also finds readers. F_GETLK
    // takes no lock; it sets l_type to F_UNLCK when nothing is in the way.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kLockStart;
    probe.l_len = kLockLength;
    const bool locked = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

sqlite3* handleOf(QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    // The type name is checked because the cast below reads the variant's raw storage, which holds
    // the pointer itself.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}
} // namespace

void noteDatabaseOpened(const QString& path)
{
    FileKey key;
    if (!keyOf(path, &key))
        return;
    QMutexLocker lock(&g_openLock);
    ++openHere()[key];
}

void noteDatabaseClosed(const QString& path)
{
    // The key is read from the path again, so the path must still name the file that was counted.
    FileKey key;
    if (!keyOf(path, &key))
        return;
    QMutexLocker lock(&g_openLock);
    auto it = openHere().find(key);
    // The entry goes with its last connection, which lets databaseOpenHere() test for presence
    // alone.
    if (it != openHere().end() && --it.value() <= 0)
        openHere().erase(it);
}

bool databaseOpenHere(const QString& path)
{
    FileKey key;
    if (!keyOf(path, &key))
        return false;
    QMutexLocker lock(&g_openLock);
    return openHere().contains(key);
}

bool databaseFileInUse(const QString& path)
{
    if (!QFileInfo::exists(path))
        return false;
    // Asked before any descriptor is opened: the probe below would drop our own locks.
    if (databaseOpenHere(path))
        return true;
    return lockedByOtherProcess(path);
}

JournalFiles journalFiles(const QString& path)
{
    JournalFiles files;
    FileKey wal;
    FileKey shm;
    const bool hasWal = keyOf(path + QStringLiteral("-wal"), &wal);
    const bool hasShm = keyOf(path + QStringLiteral("-shm"), &shm);
    files.present = hasWal && hasShm;
    files.walDevice = wal.device;
    files.walInode = wal.inode;
    files.shmInode = shm.inode;
    return files;
}

bool keepJournalOnClose(QSqlDatabase& db)
{
    // Must run while the connection is open; a closed or non-SQLite one gives false.
    sqlite3* h = handleOf(db);
    int keep = 1;
    return h && sqlite3_file_control(h, "main", SQLITE_FCNTL_PERSIST_WAL, &keep) == SQLITE_OK;
}

void skipCheckpointOnClose(QSqlDatabase& db)
{
    if (sqlite3* h = handleOf(db))
        sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}
