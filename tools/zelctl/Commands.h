#pragma once

#include "Settings.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>

class Database;

// The exit codes, as the help lists them.
enum ExitCode
{
    kExitOk = 0,
    kExitFailed = 1,    // the command could not do its work; nothing was changed
    kExitUsage = 2,     // the command line is wrong
    kExitAttention = 3, // check: the database needs attention
};

int runInit(const QString& target);
int runMigrate(const QString& file, const QString& url);
int runBackup(const QString& file, const QString& dest, bool replace);
int runCheck(const QString& location);

struct ExportRequest
{
    QString location; // the database
    QString report;   // its name as the report list shows it
    QString from;
    QString to;
    QString format;
    QString output;
    QStringList variables; // NAME=VALUE
    QString reportFolder;  // empty: the installation's "reports" folder
};
int runExport(const ExportRequest& request);

struct SetupRequest
{
    QString user;
    SettingsPart part = SettingsPart::Administration; // whose settings
    QString folder;                                   // empty: the installation's settings folder
    bool passwordFromInput = false;                   // else a generated one
    bool replace = false;
};
int runSetup(const SetupRequest& request);
QStringList exportFormatNames();

// Messages: "zelctl: ..." on standard error; results on standard output.
void complain(const QString& text);
void inform(const QString& text);

// How zelctl opens a database to read it: read-only, a server with the installation's TLS
// settings (DatabaseSslMode, DatabaseSslRootCert).
struct OpenOptions readingOptions();
// False, saying why, when a server login may do more than the administration program's work
// (it owns the tables or may create beside them); see serverLoginProblem.
bool loginFit(Database& db, const QString& location);
// Opens one of our databases to read it; says why on standard error when it cannot.
std::unique_ptr<Database> openForReading(const QString& location);

// The tables and indexes the schema declares, in its order, as the schema spells them.
QStringList schemaTables();
QStringList schemaIndexes();

// A plain connection to a server database that may still be empty (the programs' own
// connection refuses a database without our tables). The login may not be a superuser; the
// password comes from libpq (PGPASSWORD or the password file), never from the command line.
class ServerLink
{
public:
    explicit ServerLink(const QString& url);
    ~ServerLink();
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    bool open(QString* error);
    // Opens, and refuses a database that already holds tables.
    bool openEmpty(QString* error);
    QSqlDatabase& db() { return m_db; }
    // The user tables of the database (any schema but the system's); -1 when it cannot tell.
    int tableCount(QString* error);
    // Runs the schema script; the caller holds the transaction.
    bool createSchema(QString* error);

private:
    QString m_url;
    QString m_name;
    QSqlDatabase m_db;
};

// A password written into the address would be visible to every user of the machine.
bool addressCarriesPassword(const QString& url);
