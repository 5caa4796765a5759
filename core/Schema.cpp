#include "Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

static void initSchemaResource()
{
    Q_INIT_RESOURCE(schema);
}

QString schemaScript(Engine engine)
{
    static const bool once = (initSchemaResource(), true);
    Q_UNUSED(once);
    QFile f(engine == Engine::SQLite ? QStringLiteral(":/schema/sqlite.sql")
                                     : QStringLiteral(":/schema/postgresql.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QString serverRolesScript()
{
    schemaScript(Engine::PostgreSQL); // loads the resource
    QFile f(QStringLiteral(":/schema/postgresql-roles.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QStringList splitStatements(const QString& script)
{
    QStringList out;
    QString current;
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("--")) || (t.isEmpty() && current.isEmpty()))
            continue;
        current += line + QLatin1Char('\n');
        if (t.endsWith(QLatin1Char(';'))) {
            current = current.trimmed();
            current.chop(1);
            out << current;
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

static bool runScript(QSqlDatabase& db, const QString& script, QString* error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN"))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    for (const QString& stmt : splitStatements(script)) {
        if (!q.exec(stmt)) {
            if (error)
                *error = q.lastError().text() + QStringLiteral(" in: ") + stmt.left(80);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    if (!q.exec(QStringLiteral("COMMIT"))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

bool createSchema(Database& db, QString* error)
{
    return runScript(db.sql(), schemaScript(db.engine()), error);
}

bool createDatabaseFile(const QString& path, QString* error)
{
    if (QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("%1 exists already.").arg(path);
        return false;
    }
    const QString name = QStringLiteral("zelmora-create-%1").arg(quintptr(&path));
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else {
            ok = runScript(db, schemaScript(Engine::SQLite), error);
            if (ok) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!ok)
        QFile::remove(path);
    return ok;
}

QString canonicalName(const QString& name)
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> h;
        static const QRegularExpression table(QStringLiteral("^CREATE TABLE \"?(\\w+)\"?"));
        static const QRegularExpression column(QStringLiteral("^\\s+\"?(\\w+)\"?\\s"));
        for (const QString& line : schemaScript(Engine::SQLite).split(QLatin1Char('\n'))) {
            auto m = table.match(line);
            if (!m.hasMatch())
                m = column.match(line);
            if (m.hasMatch())
                h.insert(m.captured(1).toLower(), m.captured(1));
        }
        return h;
    }();
    return names.value(name.toLower(), name);
}
