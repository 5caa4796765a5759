/*
 * Sets up the engine account of one program and hands the resulting files to that program's group.
 * runSetup settles the folder, refuses to displace an account already named there unless asked to,
 * obtains the password and calls setUpEngineAccount, then passes each path with its mode to
 * giveToGroup. The order matters: the current settings have to be read before they are replaced,
 * and the files must exist before their group and mode can be set.
 */
#include "Commands.h"

#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QVector>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives a file or folder to the group with the given mode; says why it could not.
bool giveToGroup(const QString& path, const group& g, mode_t mode, QString* why)
{
    const QByteArray native = QFile::encodeName(path);
    // uid_t(-1) leaves the owner as it is. The group changes before the mode, so the group read
    // bit is never granted to the previous group.
    if (::chown(native.constData(), uid_t(-1), g.gr_gid) != 0 ||
        ::chmod(native.constData(), mode) != 0) {
        *why = QStringLiteral("Cannot give %1 to the group %2: %3")
                   .arg(path, QString::fromLocal8Bit(g.gr_name),
                        QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

} // namespace

int runSetup(const SetupRequest& request)
{
    const QString folder =
        QDir(request.folder.isEmpty() ? settingsFolderOf(request.part) : request.folder)
            .absolutePath();
    const QString groupName = settingsGroupOf(request.part);
    if (!QDir().mkpath(folder)) {
        complain(QStringLiteral("Cannot create the folder %1.").arg(folder));
        return kExitFailed;
    }
    const QString settingsPath = QDir(folder).filePath(InstallSettings::fileName());
    const InstallSettings current = InstallSettings::load(folder);
    if (!current.databaseUser.isEmpty() && !request.replace) {
        complain(QStringLiteral("%1 already names the engine account %2; --replace sets up a new "
                                "one in its place.")
                     .arg(settingsPath, current.databaseUser));
        return kExitFailed;
    }
    QString password;
    if (request.passwordFromInput) {
        // Takes one line, without its line end; an empty line and an empty input are both refused.
        password = QTextStream(stdin).readLine();
        if (password.isEmpty()) {
            complain(QStringLiteral("No password on standard input."));
            return kExitFailed;
        }
    } else {
        password = generatedPassword();
    }
    QString error;
    if (!setUpEngineAccount(folder, request.user, password, false, &error)) {
        complain(error);
        return kExitFailed;
    }
    // The program of every member of its group reads both files; nobody else may. A folder
    // named on the command line keeps its owner and mode; the installation's own is the group's.
    QVector<std::pair<QString, mode_t>> paths = {
        {settingsPath, 0640}, {QDir(folder).filePath(AccountFile::fileName()), 0640}};
    if (request.folder.isEmpty())
        paths.prepend({folder, 0750});
    // A missing group is no failure: a note is printed, the group and modes are left alone and the
    // command still succeeds. The returned entry is libc's own storage, valid until the next group
    // lookup.
    if (const group* g = ::getgrnam(QFile::encodeName(groupName).constData())) {
        for (const auto& [path, mode] : paths)
            if (!giveToGroup(path, *g, mode, &error)) {
                complain(error);
                return kExitFailed;
            }
    } else {
        complain(QStringLiteral("Note: there is no group %1; the files are readable by the "
                                "owner's group only.")
                     .arg(groupName));
    }
    inform(QStringLiteral("The engine account %1 is set up in %2.").arg(request.user, folder));
    return kExitOk;
}
