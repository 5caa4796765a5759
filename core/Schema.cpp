/*
 * Builds databases from the schema script and passes inspection on to the connection-level
 * function. runScript does the building for both an open database and a new SQLite file, and rolls
 * back at the first statement that fails.
 */
#include "Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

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
            // Runs on a query of its own, after the error text was taken from q.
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

SchemaCheck inspectSchema(Database& db, const QVector<SchemaStep>& steps, int known)
{
    return inspectSchema(db.sql(), db.engine(), steps, known);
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
        // The inner block ends the life of db and q before removeDatabase, which Qt wants called
        // with no connection object or query left.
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
    // Nothing existed at this path when the check above passed, so this deletes a partly built
    // file, which would otherwise make the next attempt refuse.
    if (!ok)
        QFile::remove(path);
    return ok;
}
