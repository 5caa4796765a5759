#pragma once

#include <QString>

// The per-user settings store: text values by application ("Zelmadm", "Zelpunch"), section and
// key. Kept in the user's configuration folder.
namespace Settings {
QString read(const QString& app, const QString& section, const QString& key,
             const QString& defaultValue = {});
void write(const QString& app, const QString& section, const QString& key, const QString& value);
} // namespace Settings

// Installation settings, kept in "zelmora.conf" in the settings folder and readable by the
// installing group only: the engine account and the few machine-wide choices.
struct InstallSettings
{
    QString databaseUser;
    QString databasePassword;
    QString databaseSslMode;     // empty: "prefer" on this machine, "verify-full" elsewhere
    QString databaseSslRootCert; // the certificate that signs the server's, for verify-full
    // The server login the reports run under ("ReportsUser", "ReportsPassword"): a login in
    // the role zelmora_reports, which may only read.
    QString reportsUser;
    QString reportsPassword;
    QString fingerprintReader; // empty: no reader
    // The station's longest wait for the database server, in seconds ("DatabaseTimeout").
    int databaseTimeoutSecs = 5;
    QString serialPorts[4] = {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1"),
                              QStringLiteral("/dev/ttyS2"), QStringLiteral("/dev/ttyS3")};
    bool loaded = false;

    static QString fileName() { return QStringLiteral("zelmora.conf"); }
    // Reads the file in the given folder (the settings folder by default).
    static InstallSettings load(const QString& folder = {});
    // Writes the file with owner and group read/write only.
    bool save(const QString& folder, QString* error = nullptr) const;
    QString serialPort(int number) const; // 1..4; empty outside that range
};

// Whose installation settings a program reads. Installed, each program has its own folder of
// settings, readable by its own group, so that a kiosk account that runs the station can never
// read the administration's login; in a build folder both share the files beside the programs.
enum class SettingsPart
{
    Administration, // the administration program, zelctl and the other tools
    Station,
};
// Called first thing in a program that is not the administration's.
void useSettingsOf(SettingsPart part);
SettingsPart settingsPart();
// The part's folder ("admin", "station" under /etc/zelmora once installed) and its group.
QString settingsFolderOf(SettingsPart part);
QString settingsGroupOf(SettingsPart part);

// The running program's folder.
QString programFolder();
// Where the installation's files lie. In a build folder everything is beside the programs; once
// installed (a "share/zelmora" folder beside "bin"), the master database, report layouts and
// schema scripts are in share/zelmora and each program's settings and account file in
// /etc/zelmora/admin or /etc/zelmora/station.
bool runsInstalled();
QString dataFolder();     // master database, "reports", "schema"
QString settingsFolder(); // zelmora.conf and system.mda of the running program's part
// Where file choosers start: the program's folder in a build folder, the user's home once
// installed (the program's folder, /usr/bin, holds no databases and cannot be written).
QString startFolder();

// The engine's account file "system.mda": one line per account, the name, a colon and a salted
// one-way hash of the password.
namespace AccountFile {
QString fileName();
bool check(const QString& folder, const QString& user, const QString& password);
bool write(const QString& folder, const QString& user, const QString& password,
           QString* error = nullptr);
} // namespace AccountFile

// Sets up an installation's engine account in `folder`: the account file gets the account with a
// hash of the password, the installation settings the account itself (other settings are kept).
bool setUpEngineAccount(const QString& folder, const QString& user, const QString& password,
                        bool simulatedReader, QString* error = nullptr);
// A random password of 24 letters and digits, none that are easily mistaken for another.
QString generatedPassword();
