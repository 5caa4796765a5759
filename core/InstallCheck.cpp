/*
 * Explains to a person why an installation file cannot be read, and gives the commands that help.
 * installationFileProblem looks at the file with stat and access, then sorts the failure into
 * missing file, closed folder, wrong group or wrong permission bits, and the local helpers write
 * the text. Group membership is looked up in two places: the running process and the system's
 * group list. When they differ, the advice is to log in again.
 */
#include "InstallCheck.h"

#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVector>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString groupName(gid_t gid)
{
    // getgrgid answers with a pointer to storage that a later call may overwrite, so the name is
    // copied out at once. A group without an entry is shown by its number.
    const struct group* g = ::getgrgid(gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(gid);
}

// Listed as a member of the group (it may have been added after this session began).
bool listedInGroup(gid_t gid, const QString& account)
{
    const struct group* g = ::getgrgid(gid);
    if (!g)
        return false;
    // gr_mem ends with a null pointer. It does not normally name accounts that have the group as
    // their primary one.
    for (char** m = g->gr_mem; m && *m; ++m)
        if (QString::fromLocal8Bit(*m) == account)
            return true;
    return false;
}

// The file's description, as the programs name their two installation files.
QString described(const QString& path)
{
    return QFileInfo(path).fileName() == AccountFile::fileName()
               ? QStringLiteral("The engine account file %1").arg(path)
               : QStringLiteral("The installation settings %1").arg(path);
}

QString setupCommands(const QString& folder, const QString& account)
{
    if (runsInstalled())
        return QStringLiteral("    sudo zelctl setup zelmora --for %1\n    sudo adduser %2 %3")
            .arg(settingsPart() == SettingsPart::Station ? QStringLiteral("station")
                                                         : QStringLiteral("admin"),
                 account, settingsGroupOf(settingsPart()));
    return QStringLiteral("    %1 setup zelmora --folder %2")
        .arg(QDir(programFolder()).filePath(QStringLiteral("zelctl")), folder);
}

// The account may not read what is guarded by `gid`: the message and its commands.
QString groupProblem(const QString& what, gid_t gid, const QString& account)
{
    const QString group = groupName(gid);
    // A session receives its groups at login, so for an account already listed another adduser
    // would change nothing.
    if (listedInGroup(gid, account))
        return QStringLiteral("%1 cannot be read yet: the account %2 was added to the group %3 "
                              "after this session began.\n\nLog out and in again, then start the "
                              "program again.")
            .arg(what, account, group);
    return QStringLiteral("%1 cannot be read by the account %2, which is not in the group %3.\n\n"
                          "Ask the administrator of this computer to add it, then log out and in "
                          "again:\n    sudo adduser %2 %3")
        .arg(what, account, group);
}

} // namespace

QString installationFileProblem(const QString& path, const QString& program)
{
    const QString account = processAccountName();
    const QString what = described(path);
    const QByteArray native = QFile::encodeName(path);
    struct stat st
    {
    };
    if (::stat(native.constData(), &st) != 0) {
        // Saved at once, because the calls that follow may overwrite errno.
        const int error = errno;
        const QString folder = QFileInfo(path).absolutePath();
        struct stat dir
        {
        };
        // EACCES from stat means that a folder on the way cannot be entered. If the containing
        // folder itself can still be looked at, it is the closed one, so its group is named and
        // not the file's.
        if (error == EACCES && ::stat(QFile::encodeName(folder).constData(), &dir) == 0)
            return groupProblem(what, dir.st_gid, account);
        if (error == ENOENT)
            return QStringLiteral("Zelmora is not set up on this computer: %1 is missing.\n\n"
                                  "Set it up with these commands, then start %2 again:\n%3")
                .arg(what.at(0).toLower() + what.mid(1), program, setupCommands(folder, account));
        return QStringLiteral("%1 cannot be read: %2")
            .arg(what, QString::fromLocal8Bit(std::strerror(error)));
    }
    if (::access(native.constData(), R_OK) == 0)
        return QString();
    // For the owner, or a process that already has the group, joining it would not help, so the
    // permission bits are reported below, in octal with four digits: 0600, for example.
    if (st.st_uid != ::geteuid() && !processInGroup(st.st_gid))
        return groupProblem(what, st.st_gid, account);
    return QStringLiteral("%1 cannot be read by the account %2: its permissions (%3) do not let "
                          "its group read it.\n\nGive the group read access:\n    sudo chmod g+r "
                          "%4")
        .arg(what, account, QStringLiteral("%1").arg(st.st_mode & 0777, 4, 8, QLatin1Char('0')),
             path);
}

QString processAccountName()
{
    const struct passwd* pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
}

bool processInGroup(uint gid)
{
    // Tested separately because getgroups need not include the effective group.
    if (::getegid() == gid)
        return true;
    // A size of 0 asks for the count alone. A failure gives -1, which ends as an empty list and
    // the answer false.
    const int n = ::getgroups(0, nullptr);
    QVector<gid_t> groups(qMax(n, 0));
    const int got = n > 0 ? ::getgroups(n, groups.data()) : 0;
    for (int i = 0; i < got; ++i)
        if (groups[i] == gid)
            return true;
    return false;
}
