/*
 * Narrows the permissions of newly created files and replaces a file as a whole through a
 * temporary neighbour. The steps run in order (create, mode, write, sync, close, rename), and the
 * first failure is the one reported.
 */
#include "FileModes.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void restrictNewFileModes()
{
    ::umask(027);
}

bool writePrivateFile(const QString& path, const QByteArray& data, QString* error)
{
    const QByteArray target = QFile::encodeName(path);
    // mkstemp() overwrites the six X in place, so temp then holds the real name for the rename or
    // unlink.
    QByteArray temp = target + ".XXXXXX";
    auto fail = [&](const char* what) {
        if (error)
            *error =
                QStringLiteral("Cannot write %1 (%2: %3)")
                    .arg(path, QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    };
    const int fd = ::mkstemp(temp.data()); // created 0600, never wider
    if (fd < 0)
        return fail("create");
    bool ok = ::fchmod(fd, 0640) == 0;
    const char* step = "mode";
    qsizetype done = 0;
    while (ok && done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        // An interrupted write is repeated; a short one moves done forward and continues from
        // there.
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        step = "write";
        if (ok)
            done += n;
    }
    if (ok) {
        // The data must reach the disk before the rename, or a crash could leave the new name on
        // incomplete content.
        ok = ::fsync(fd) == 0;
        step = "sync";
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        step = "close";
    }
    if (ok) {
        ok = ::rename(temp.constData(), target.constData()) == 0;
        step = "rename";
    }
    if (!ok) {
        // unlink() may change errno, which fail() puts into the message.
        const int saved = errno;
        ::unlink(temp.constData());
        errno = saved;
        return fail(step);
    }
    return true;
}
