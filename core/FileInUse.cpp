#include "FileInUse.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

namespace {
// SQLite's lock bytes start at the pending byte (1 GiB) and span its shared range.
constexpr off_t kLockStart = 0x40000000;
constexpr off_t kLockLength = 512;

bool lockedByOtherProcess(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe
    {
    };
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kLockStart;
    probe.l_len = kLockLength;
    const bool locked = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}
} // namespace

bool databaseFileInUse(const QString& path)
{
    if (QFileInfo::exists(path + QStringLiteral("-wal")) ||
        QFileInfo::exists(path + QStringLiteral("-shm")))
        return true;
    return QFileInfo::exists(path) && lockedByOtherProcess(path);
}
