#include "OpenDatabase.h"

#include "FileLists.h"
#include "InstallCheck.h"
#include "ServerConnection.h"
#include "Settings.h"
#include "VMessage.h"

#include <QDir>
#include <QFileInfo>
#include <QInputDialog>

namespace {
QQueue<QString> g_nextNames;
const QString kGeneral = QStringLiteral("General");
const QString kFileName = QStringLiteral("FileName");
} // namespace

QString DatabaseProfile::badFileText(const QString& name) const
{
    if (stationStyle)
        return name + QStringLiteral(" is not an Zelmora file or file does not exist!");
    return QStringLiteral("Cannot Locate Database or Database is read only.");
}

QString DatabaseProfile::badFileTitle() const
{
    return stationStyle ? QStringLiteral("Error!") : QStringLiteral("Norvane Time and Attendance");
}

QMessageBox::StandardButtons DatabaseProfile::badFileButtons() const
{
    return stationStyle ? (QMessageBox::Ok | QMessageBox::Cancel) : QMessageBox::Ok;
}

DatabaseProfile DatabaseProfile::admin()
{
    DatabaseProfile p;
    p.app = QStringLiteral("Zelmadm");
    p.dialogTitle = QStringLiteral("Open Database File");
    p.initialPattern = QStringLiteral("*.zmr");
    p.filter = QStringLiteral("*.zmr");
    p.missingMessage = QStringLiteral("Without a Zelmora Database Zelmora can't be run.");
    return p;
}

DatabaseProfile DatabaseProfile::station()
{
    DatabaseProfile p;
    p.app = QStringLiteral("Zelpunch");
    p.dialogTitle = QStringLiteral("Find the Zelmora Database");
    p.initialPattern = QStringLiteral("*.zmr");
    p.filter = QStringLiteral("*.ZMR");
    p.missingMessage = QStringLiteral("Without a Zelmora Database Zelpunch can't be run.");
    p.stationStyle = true;
    return p;
}

QMessageBox::StandardButton systemMessage(const QString& text, const QString& title,
                                          QMessageBox::StandardButtons buttons, QWidget* parent)
{
    if (MessageResponder* s = MessageResponder::active()) {
        s->respond(text, title, kInform, 0, true);
        return QMessageBox::Ok;
    }
    QMessageBox box(QMessageBox::NoIcon, title, text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

namespace FileDialog {

QString getOpenFileName(QWidget* parent, const QString& title, const QString& folder,
                        const QString& initialName, const QString& filter)
{
    if (!g_nextNames.isEmpty())
        return g_nextNames.dequeue();
    FileDialogRequest request;
    request.title = title;
    request.folder = folder;
    // Matching ignores letter case, so "*.zmr" and "*.ZMR" both find every database.
    request.filter = filter;
    request.selectFile = initialName;
    request.mustExist = true;
    // Only to choose a file: its context menu offers no delete, rename or new folder (a
    // station's dialog is open to anyone at the kiosk).
    request.readOnly = true;
    return askFileName(parent, request);
}

void setNextFileName(const QString& name)
{
    g_nextNames.enqueue(name);
}

bool hasQueued()
{
    return !g_nextNames.isEmpty();
}

} // namespace FileDialog

QString askServerAddress(const QString& title, const QString& label)
{
    bool ok = false;
    const QString address =
        QInputDialog::getText(nullptr, title, label, QLineEdit::Normal,
                              QStringLiteral("postgresql://localhost:5432/zelmora"), &ok)
            .trimmed();
    if (!ok || address.isEmpty())
        return {};
    if (!Database::isServerAddress(address)) {
        nShowMessage(QStringLiteral("%1 is not a server address: it starts with postgresql://.")
                         .arg(address),
                     QStringLiteral("Error!"), kInform, nullptr);
        return {};
    }
    return address;
}

std::unique_ptr<Database> AskDatabaseFile(const DatabaseProfile& profile, QString& name,
                                          const OpenOptions& account, bool& cancelled,
                                          const QString& programDir, QString* error,
                                          bool* refusedWrite, bool* atFirstRun)
{
    cancelled = false;
    const bool firstRun = name.isEmpty() && profile.firstRun;
    if (atFirstRun)
        *atFirstRun = firstRun;
    while (name.isEmpty() && profile.firstRun) {
        const DatabaseProfile::FirstRunChoice choice = profile.firstRun();
        if (choice.quit) {
            cancelled = true; // asked for: nothing more is said
            return nullptr;
        }
        if (!choice.fileDialog) {
            name = choice.location;
            break;
        }
        const QString folder = programDir.isEmpty() ? startFolder() : programDir;
        name = FileDialog::getOpenFileName(nullptr, profile.dialogTitle, folder,
                                           profile.initialPattern, profile.filter);
        // A cancelled dialog goes back to the choice.
    }
    if (firstRun && !name.isEmpty())
        Settings::write(profile.app, kGeneral, kFileName, name);
    if (name.isEmpty()) {
        const QString folder = programDir.isEmpty() ? startFolder() : programDir;
        const QString chosen = FileDialog::getOpenFileName(nullptr, profile.dialogTitle, folder,
                                                           profile.initialPattern, profile.filter);
        if (chosen.isEmpty()) {
            systemMessage(profile.missingMessage, QStringLiteral("Error!"),
                          QMessageBox::Ok | QMessageBox::Cancel);
            cancelled = true;
            return nullptr;
        }
        name = chosen;
        // Remembered before the open is tried, as the user chose it.
        Settings::write(profile.app, kGeneral, kFileName, name);
    }
    OpenFailure failure = OpenFailure::None;
    QString why;
    auto db = Database::open(name, account, &why, &failure);
    if (error)
        *error = failure == OpenFailure::NetworkShare || failure == OpenFailure::NewerSchema ||
                         failure == OpenFailure::ReadOnly
                     ? why
                     : QString();
    if (refusedWrite)
        *refusedWrite = failure == OpenFailure::ReadOnly;
    return db;
}

std::unique_ptr<Database> OpenDatabaseFile(const DatabaseProfile& profile,
                                           const QString& programDir)
{
    const QString folder = programDir.isEmpty() ? settingsFolder() : programDir;
    QString name = Settings::read(profile.app, kGeneral, kFileName, QString());

    const InstallSettings install = InstallSettings::load(folder);
    OpenOptions account;
    account.user = install.databaseUser;
    account.password = install.databasePassword;
    account.sslMode = install.databaseSslMode;
    account.sslRootCert = install.databaseSslRootCert;
    // A station must answer its employees: it never waits longer than this for the server.
    // The administration program's reports may run long and keep the server's defaults.
    // Its reports run under their own read-only login when one is set.
    if (profile.stationStyle) {
        account.answerTimeoutMs = install.databaseTimeoutSecs * 1000;
    } else {
        account.reportsUser = install.reportsUser;
        account.reportsPassword = install.reportsPassword;
    }
    // A server checks its own logins; a database file is guarded by the account file.
    const bool serverOnly = Database::isServerAddress(name) && !install.databaseUser.isEmpty();
    // An installation that is not set up, or whose files this account may not read, is named as
    // that, with the commands that mend it.
    QString problem =
        installationFileProblem(QDir(folder).filePath(InstallSettings::fileName()), profile.app);
    if (problem.isEmpty() && !serverOnly)
        problem =
            installationFileProblem(QDir(folder).filePath(AccountFile::fileName()), profile.app);
    if (!problem.isEmpty()) {
        systemMessage(problem, QStringLiteral("Error!"), QMessageBox::Ok);
        return nullptr;
    }
    if (!install.loaded || install.databaseUser.isEmpty() ||
        (!serverOnly && !AccountFile::check(folder, account.user, account.password))) {
        systemMessage(QStringLiteral("Invalid username or password for this database."),
                      QStringLiteral("Error!"), QMessageBox::Ok | QMessageBox::Cancel);
        return nullptr;
    }

    for (;;) {
        bool cancelled = false;
        QString why;
        account.openUnreachable = profile.worksWithoutServer && Database::isServerAddress(name) &&
                                  profile.worksWithoutServer(name);
        bool refusedWrite = false;
        bool atFirstRun = false;
        std::unique_ptr<Database> db = AskDatabaseFile(
            profile, name, account, cancelled, programDir, &why, &refusedWrite, &atFirstRun);
        if (cancelled)
            return nullptr;
        if (db && atFirstRun && profile.confirmFirstRun && !profile.confirmFirstRun(*db)) {
            // Not confirmed: forgotten again, and the choice comes back.
            Settings::write(profile.app, kGeneral, kFileName, QString());
            name.clear();
            continue;
        }
        if (db && db->engine() == Engine::PostgreSQL && !db->connectionLost()) {
            const QString problem =
                serverLoginProblem(*db, profile.stationStyle ? QStringLiteral("zelmora_station")
                                                             : QStringLiteral("zelmora_admin"));
            if (!problem.isEmpty()) {
                systemMessage(problem, QStringLiteral("Error!"), QMessageBox::Ok);
                return nullptr;
            }
        }
        if (db) {
            if (!db->warning().isEmpty())
                systemMessage(db->warning(), QStringLiteral("Warning"), QMessageBox::Ok);
            return db;
        }
        // A database this account may not write is named as exactly that, with what is
        // missing; the program's own text stays for files that are missing or not ours.
        QString text = refusedWrite ? why : profile.badFileText(name);
        if (!refusedWrite && !why.isEmpty())
            text += QStringLiteral("\n\n") + why;
        systemMessage(text, refusedWrite ? QStringLiteral("Error!") : profile.badFileTitle(),
                      profile.badFileButtons());
        name.clear();
    }
}
