// What the commands share: messages, the schema's names, the server connection and init.
#include "Commands.h"

#include "Database.h"
#include "Schema.h"
#include "ServerConnection.h"
#include "Settings.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QUrl>

// Builds a stream for this one call, and Qt::endl flushes it, so the message is out before the
// caller goes on to return its exit code.
void complain(const QString& text)
{
    QTextStream(stderr) << "zelctl: " << text << Qt::endl;
}

void inform(const QString& text)
{
    QTextStream(stdout) << text << Qt::endl;
}

// Loads the installation's settings afresh at each call. Both ways of connecting use it:
// openForReading passes the whole struct to Database::open, while ServerLink::open takes only the
// two TLS values from it, so readOnly has no effect on a ServerLink.
OpenOptions readingOptions()
{
    OpenOptions options;
    options.readOnly = true;
    // A server is reached as the programs reach it: TLS as the installation settings say.
    const InstallSettings settings = InstallSettings::load();
    options.sslMode = settings.databaseSslMode;
    options.sslRootCert = settings.databaseSslRootCert;
    return options;
}

// A null result means the reason has already been printed, here or by loginFit, so a caller only
// has to return its failure code. runMigrate does just that.
std::unique_ptr<Database> openForReading(const QString& location)
{
    QString why;
    const OpenOptions options = readingOptions();
    auto db = Database::open(location, options, &why);
    if (!db)
        complain(QStringLiteral("%1: %2").arg(location, why));
    else if (!loginFit(*db, location))
        return nullptr;
    return db;
}

// An empty problem text stands for a fit login. The text is printed here, so openForReading must
// not complain a second time.
bool loginFit(Database& db, const QString& location)
{
    // zelctl reads as the administration program does, and refuses what it refuses.
    const QString problem = serverLoginProblem(db, QStringLiteral("zelmora_admin"));
    if (!problem.isEmpty())
        complain(QStringLiteral("%1: %2").arg(location, problem));
    return problem.isEmpty();
}

namespace {
QStringList namesIn(const QString& pattern)
{
    // With MultilineOption, ^ matches at the start of each line and not just at the start of the
    // script. Without it at most one statement could be found.
    const QRegularExpression re(pattern, QRegularExpression::MultilineOption);
    QStringList out;
    auto it = re.globalMatch(schemaScript(Engine::SQLite));
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}
} // namespace

QStringList schemaTables()
{
    // The quotes are optional and stay outside the capture: CREATE TABLE "Work" and CREATE TABLE
    // Work both give Work. The name must follow the keywords directly, since CREATE TABLE IF NOT
    // EXISTS Work would give IF.
    return namesIn(QStringLiteral("^CREATE TABLE \"?(\\w+)\"?"));
}

QStringList schemaIndexes()
{
    return namesIn(QStringLiteral("^CREATE (?:UNIQUE )?INDEX (\\w+)"));
}

bool addressCarriesPassword(const QString& url)
{
    return !QUrl(url).password().isEmpty();
}

ServerLink::ServerLink(const QString& url) : m_url(url)
{
    // Qt keeps connections in a table by name, and adding a name twice replaces the earlier
    // connection. The counter gives each link its own name, starting with zelctl-0.
    static QAtomicInt counter;
    m_name = QStringLiteral("zelctl-%1").arg(counter.fetchAndAddRelaxed(1));
}

ServerLink::~ServerLink()
{
    if (m_db.isOpen())
        m_db.close();
    // The member is itself a handle on the connection, and removeDatabase wants none left in use.
    // Queries made from db() must likewise be gone before the link is.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

bool ServerLink::open(QString* error)
{
    const QUrl url(m_url);
    // The path includes its leading slash, so "/" has size 1 and names no database, while "/a" has
    // size 2 and is the shortest that does.
    if (!url.isValid() || url.host().isEmpty() || url.path().size() < 2) {
        *error = QStringLiteral("Not a valid server address: %1")
                     .arg(url.toDisplayString(QUrl::RemovePassword));
        return false;
    }
    if (addressCarriesPassword(m_url)) {
        *error = QStringLiteral("The address holds a password, which every user of this machine "
                                "can read on the command line. Give it in PGPASSWORD or libpq's "
                                "password file instead.");
        return false;
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    m_db.setHostName(url.host());
    // 5432 applies when the address gives no port.
    m_db.setPort(url.port(5432));
    m_db.setDatabaseName(url.path().mid(1));
    // Without a user in the address the name is left unset, and libpq picks its own default.
    if (!url.userName().isEmpty())
        m_db.setUserName(url.userName());
    const OpenOptions options = readingOptions();
    m_db.setConnectOptions(serverConnectOptions(url.host(), options.sslMode, options.sslRootCert));
    if (!m_db.open()) {
        *error = m_db.lastError().text();
        return false;
    }
    // Asked of the server after connecting, since only the session knows its rights. On a refusal
    // the connection stays open until the destructor closes it.
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT current_setting('is_superuser'), current_user")) ||
        !q.next() || q.value(0).toString() != QLatin1String("off")) {
        *error = QStringLiteral("The server login %1 is a superuser. Zelmora refuses it: use the "
                                "login that is to own the database.")
                     .arg(q.value(1).toString());
        return false;
    }
    return true;
}

bool ServerLink::openEmpty(QString* error)
{
    if (!open(error))
        return false;
    // Three outcomes: 0 is the only success, a positive count sets the message here, and -1 comes
    // with the message tableCount has already set.
    const int tables = tableCount(error);
    if (tables > 0)
        *error = QStringLiteral("The database already holds %1 tables; zelctl fills an empty "
                                "database only.")
                     .arg(tables);
    return tables == 0;
}

int ServerLink::tableCount(QString* error)
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE "
                               "table_schema NOT IN ('pg_catalog', 'information_schema')")) ||
        !q.next()) {
        *error = q.lastError().text();
        return -1;
    }
    return q.value(0).toInt();
}

bool ServerLink::createSchema(QString* error)
{
    QSqlQuery q(m_db);
    // Stops at the first failure, because PostgreSQL refuses further statements in a failed
    // transaction until it is rolled back. The message quotes the first 80 characters of the
    // statement to show where it stopped.
    for (const QString& stmt : splitStatements(schemaScript(Engine::PostgreSQL))) {
        if (!q.exec(stmt)) {
            *error = q.lastError().text() + QStringLiteral(" in: ") + stmt.left(80);
            return false;
        }
    }
    return true;
}

namespace {
int initServer(const QString& url)
{
    ServerLink link(url);
    QString why;
    if (!link.openEmpty(&why)) {
        complain(why);
        return kExitFailed;
    }
    // Declared after the link, so it is destroyed first and no longer holds the connection when
    // the link removes it.
    QSqlQuery q(link.db());
    // One transaction: a schema that fails half way leaves the database empty.
    if (!q.exec(QStringLiteral("BEGIN")) || !link.createSchema(&why)) {
        // An empty text means BEGIN itself failed, as createSchema sets one whenever it fails. It
        // is read before ROLLBACK runs.
        if (why.isEmpty())
            why = q.lastError().text();
        QSqlQuery(link.db()).exec(QStringLiteral("ROLLBACK"));
        complain(why);
        return kExitFailed;
    }
    if (!q.exec(QStringLiteral("COMMIT"))) {
        complain(q.lastError().text());
        return kExitFailed;
    }
    inform(QStringLiteral("Created the Zelmora tables in %1.")
               .arg(QUrl(url).toDisplayString(QUrl::RemovePassword)));
    return kExitOk;
}
} // namespace

int runInit(const QString& target)
{
    // Server addresses branch off first, because the tests below treat the target as a file path.
    if (Database::isServerAddress(target))
        return initServer(target);
    if (QFileInfo::exists(target)) {
        complain(QStringLiteral("%1 exists already; init makes a new file and never writes over "
                                "one.")
                     .arg(target));
        return kExitFailed;
    }
    if (Database::isOnNetworkShare(target)) {
        complain(QStringLiteral("%1 lies on a network drive. A database shared between machines "
                                "must be served by PostgreSQL.")
                     .arg(target));
        return kExitFailed;
    }
    QString why;
    if (!createDatabaseFile(target, &why)) {
        complain(why);
        return kExitFailed;
    }
    inform(QStringLiteral("Created %1.").arg(target));
    return kExitOk;
}
