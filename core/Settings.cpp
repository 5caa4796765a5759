/*
 * Finds the folders the programs work from and keeps three stores: per-user text values, the
 * installation settings and the account file. Whether the data folder exists beside the program
 * decides between the installed and the build layout, and g_part then picks the station's or the
 * administration's settings. That choice is one process-wide variable, so useSettingsOf must run
 * before the first use of settingsFolder or of load without a folder. Saving builds the whole new
 * content first and leaves replacing the file to writePrivateFile.
 */
#include "Settings.h"

#include "FileModes.h"
#include "Installation.h"
#include "Passwords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

namespace Settings {

// QSettings cannot be copied, so the temporary is returned directly and built in place in the
// caller's variable; a named local here would not compile.
static QSettings store(const QString& app)
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zelmora"), app);
}

QString read(const QString& app, const QString& section, const QString& key,
             const QString& defaultValue)
{
    auto s = store(app);
    s.beginGroup(section);
    return s.value(key, defaultValue).toString();
}

void write(const QString& app, const QString& section, const QString& key, const QString& value)
{
    auto s = store(app);
    s.beginGroup(section);
    s.setValue(key, value);
    s.endGroup();
    s.sync();
}

} // namespace Settings

QString programFolder()
{
    // Qt knows this folder only once the application object exists, so the folder functions below
    // need that object too.
    return QCoreApplication::applicationDirPath();
}

static QString besideProgram(const char* relative)
{
    return QDir::cleanPath(QDir(programFolder()).filePath(QString::fromUtf8(relative)));
}

bool runsInstalled()
{
    return QFileInfo(besideProgram(ZELMORA_DATA_FROM_BIN)).isDir();
}

QString dataFolder()
{
    return runsInstalled() ? besideProgram(ZELMORA_DATA_FROM_BIN) : programFolder();
}

namespace {
SettingsPart g_part = SettingsPart::Administration;
}

void useSettingsOf(SettingsPart part)
{
    g_part = part;
}

SettingsPart settingsPart()
{
    return g_part;
}

QString settingsFolderOf(SettingsPart part)
{
    if (!runsInstalled())
        return programFolder();
    return QDir(besideProgram(ZELMORA_SETTINGS_FROM_BIN))
        .filePath(part == SettingsPart::Station ? QStringLiteral("station")
                                                : QStringLiteral("admin"));
}

QString settingsGroupOf(SettingsPart part)
{
    return part == SettingsPart::Station ? QStringLiteral("zelmora-station")
                                         : QStringLiteral("zelmora-admin");
}

QString settingsFolder()
{
    return settingsFolderOf(g_part);
}

QString startFolder()
{
    return runsInstalled() ? QDir::homePath() : programFolder();
}

InstallSettings InstallSettings::load(const QString& folder)
{
    InstallSettings out;
    const QString path = QDir(folder.isEmpty() ? settingsFolder() : folder).filePath(fileName());
    // A missing file is no error here: the caller gets the defaults, with loaded still false.
    if (!QFile::exists(path))
        return out;
    QSettings s(path, QSettings::IniFormat);
    out.databaseUser = s.value(QStringLiteral("DatabaseUser")).toString();
    out.databasePassword = s.value(QStringLiteral("DatabasePassword")).toString();
    out.databaseSslMode = s.value(QStringLiteral("DatabaseSslMode")).toString();
    out.databaseSslRootCert = s.value(QStringLiteral("DatabaseSslRootCert")).toString();
    out.reportsUser = s.value(QStringLiteral("ReportsUser")).toString();
    out.reportsPassword = s.value(QStringLiteral("ReportsPassword")).toString();
    out.fingerprintReader =
        s.value(QStringLiteral("FingerprintReader"), out.fingerprintReader).toString();
    bool number = false;
    const int timeout = s.value(QStringLiteral("DatabaseTimeout")).toInt(&number);
    // Text, zero and negative numbers keep the default of 5 seconds; 900 is cut to 600.
    if (number && timeout > 0)
        out.databaseTimeoutSecs = qMin(timeout, 600);
    for (int i = 0; i < 4; ++i)
        out.serialPorts[i] =
            s.value(QStringLiteral("SerialPort%1").arg(i + 1), out.serialPorts[i]).toString();
    out.loaded = s.status() == QSettings::NoError;
    return out;
}

bool InstallSettings::save(const QString& folder, QString* error) const
{
    const QString path = QDir(folder).filePath(fileName());
    // QSettings writes the text (keeping keys it does not know) in a private scratch folder; the
    // file itself is then replaced by one write that is never readable by others.
    QTemporaryDir scratch(QDir(folder).filePath(QStringLiteral(".settings-XXXXXX")));
    if (!scratch.isValid()) {
        if (error)
            *error = QStringLiteral("Cannot write %1").arg(path);
        return false;
    }
    const QString draft = scratch.filePath(fileName());
    // An existing file that cannot be copied ends the save, since a draft started empty would lose
    // the keys unknown here. With no file yet, the draft does start empty.
    if (QFile::exists(path) && !QFile::copy(path, draft)) {
        if (error)
            *error = QStringLiteral("Cannot read %1").arg(path);
        return false;
    }
    {
        // The block ends the life of s before the draft is read back, and sync comes before status
        // so that a failed write shows up in it.
        QSettings s(draft, QSettings::IniFormat);
        s.setValue(QStringLiteral("DatabaseUser"), databaseUser);
        s.setValue(QStringLiteral("DatabasePassword"), databasePassword);
        // Empty optional values are skipped, so a key already in the file keeps its old value.
        if (!databaseSslMode.isEmpty())
            s.setValue(QStringLiteral("DatabaseSslMode"), databaseSslMode);
        if (!databaseSslRootCert.isEmpty())
            s.setValue(QStringLiteral("DatabaseSslRootCert"), databaseSslRootCert);
        if (!reportsUser.isEmpty()) {
            s.setValue(QStringLiteral("ReportsUser"), reportsUser);
            s.setValue(QStringLiteral("ReportsPassword"), reportsPassword);
        }
        s.setValue(QStringLiteral("FingerprintReader"), fingerprintReader);
        s.setValue(QStringLiteral("DatabaseTimeout"), databaseTimeoutSecs);
        for (int i = 0; i < 4; ++i)
            s.setValue(QStringLiteral("SerialPort%1").arg(i + 1), serialPorts[i]);
        s.sync();
        if (s.status() != QSettings::NoError) {
            if (error)
                *error = QStringLiteral("Cannot write %1").arg(path);
            return false;
        }
    }
    QFile f(draft);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot write %1").arg(path);
        return false;
    }
    // The scratch folder, with the passwords in its draft, is deleted when scratch goes out of
    // scope.
    return writePrivateFile(path, f.readAll(), error);
}

QString InstallSettings::serialPort(int number) const
{
    if (number < 1 || number > 4)
        return {};
    return serialPorts[number - 1];
}

namespace AccountFile {

QString fileName()
{
    return QStringLiteral("system.mda");
}

bool check(const QString& folder, const QString& user, const QString& password)
{
    if (user.isEmpty())
        return false;
    QFile f(QDir(folder).filePath(fileName()));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        const int colon = line.indexOf(QLatin1Char(':'));
        // Skips lines without a colon and lines with nothing before it.
        if (colon <= 0)
            continue;
        // The first line with exactly this name decides, even when the password does not match;
        // later lines are not tried.
        if (line.left(colon) == user)
            return Passwords::verify(line.mid(colon + 1), password);
    }
    return false;
}

bool write(const QString& folder, const QString& user, const QString& password, QString* error)
{
    // check splits a line at its first colon, so a name such as "a:b" would be read back as "a",
    // and a line break would split the entry in two.
    if (user.isEmpty() || user.contains(QLatin1Char(':')) || user.contains(QLatin1Char('\n'))) {
        if (error)
            *error = QStringLiteral("An account name must not be empty or hold ':'.");
        return false;
    }
    const QString path = QDir(folder).filePath(fileName());
    QStringList lines;
    QFile old(path);
    if (old.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!old.atEnd()) {
            const QString line = QString::fromUtf8(old.readLine()).trimmed();
            // Drops the account's old line so that the new one replaces it. The colon in the
            // prefix matters: writing "ann" must not remove "anna".
            if (!line.isEmpty() && !line.startsWith(user + QLatin1Char(':')))
                lines << line;
        }
    }
    lines << user + QLatin1Char(':') + Passwords::hash(password);
    return writePrivateFile(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(),
                            error);
}

} // namespace AccountFile

bool setUpEngineAccount(const QString& folder, const QString& user, const QString& password,
                        bool simulatedReader, QString* error)
{
    // The account file goes first, so a failure there leaves the installation settings untouched.
    // Loading before saving keeps the other fields, including a reader already set when
    // simulatedReader is false.
    if (!AccountFile::write(folder, user, password, error))
        return false;
    InstallSettings s = InstallSettings::load(folder);
    s.databaseUser = user;
    s.databasePassword = password;
    if (simulatedReader)
        s.fingerprintReader = QStringLiteral("simulated");
    return s.save(folder, error);
}

QString generatedPassword()
{
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString password;
    // sizeof counts the closing NUL, 57 for 56 characters, and bounded excludes its upper limit,
    // so the index runs from 0 to 55.
    for (int i = 0; i < 24; ++i)
        password +=
            QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return password;
}
