#include "SchemaVersion.h"

#include "Database.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

const QVector<SchemaStep>& schemaSteps()
{
    static const QVector<SchemaStep> steps{
        // 2: wrong passwords at the stations, counted per employee for the administrator.
        {2,
         QStringLiteral("CREATE TABLE PasswordFailures (\n"
                        "    UserId TEXT NOT NULL PRIMARY KEY,\n"
                        "    Failures INTEGER NOT NULL DEFAULT 0,\n"
                        "    LastFailure TEXT\n"
                        ");\n"),
         QStringLiteral(
             "CREATE TABLE PasswordFailures (\n"
             "    UserId varchar(255) NOT NULL PRIMARY KEY,\n"
             "    Failures integer NOT NULL DEFAULT 0,\n"
             "    LastFailure timestamp(0)\n"
             ");\n"
             // The rights the server roles would have had, had the table been there when
             // they were granted.
             "DO $$ BEGIN IF EXISTS (SELECT FROM pg_roles WHERE rolname = 'zelmora_station') "
             "THEN GRANT SELECT, INSERT, UPDATE ON PasswordFailures TO zelmora_station; END IF; "
             "IF EXISTS (SELECT FROM pg_roles WHERE rolname = 'zelmora_admin') THEN GRANT "
             "SELECT, INSERT, UPDATE, DELETE ON PasswordFailures TO zelmora_admin; END IF; END "
             "$$;\n"),
         {QStringLiteral("PasswordFailures")}},
        // 3: whole prints of readers whose prints do not fit the 600-value template, with the
        // kind of reader that made them; older rows keep their template and have neither.
        {3,
         QStringLiteral("ALTER TABLE Template ADD COLUMN ReaderType TEXT;\n"
                        "ALTER TABLE Template ADD COLUMN ReaderPrint BLOB;\n"),
         QStringLiteral("ALTER TABLE Template ADD COLUMN ReaderType varchar(255);\n"
                        "ALTER TABLE Template ADD COLUMN ReaderPrint bytea;\n"),
         {}},
    };
    return steps;
}

namespace {

QSet<QString> tablesOfScript(Engine engine)
{
    static const QRegularExpression create(QStringLiteral("^CREATE TABLE \"?(\\w+)\"?"),
                                           QRegularExpression::MultilineOption);
    QSet<QString> out;
    auto it = create.globalMatch(schemaScript(engine));
    while (it.hasNext())
        out.insert(it.next().captured(1).toLower());
    return out;
}

QSet<QString> tablesOfDatabase(QSqlDatabase& db, Engine engine, bool* ok)
{
    QSet<QString> out;
    QSqlQuery q(db);
    *ok = q.exec(engine == Engine::SQLite
                     ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")
                     // pg_class lists every table, also those a login has no rights on
                     : QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON "
                                      "n.oid = c.relnamespace WHERE n.nspname = current_schema() "
                                      "AND c.relkind IN ('r', 'p')"));
    while (*ok && q.next())
        out.insert(q.value(0).toString().toLower());
    return out;
}

} // namespace

SchemaCheck inspectSchema(QSqlDatabase& db, Engine engine, const QVector<SchemaStep>& steps,
                          int known)
{
    SchemaCheck c;
    bool ok = false;
    const QSet<QString> present = tablesOfDatabase(db, engine, &ok);
    if (!ok || !present.contains(QStringLiteral("schemainfo"))) {
        c.reason = QStringLiteral("Not a Zelmora database.");
        return c;
    }
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT Version FROM SchemaInfo")) || !q.next() ||
            q.value(0).isNull()) {
            c.reason = QStringLiteral("Not a Zelmora database: it records no schema version.");
            return c;
        }
        c.version = q.value(0).toInt();
        if (q.next()) {
            c.reason = QStringLiteral("Not a Zelmora database: it records more than one schema "
                                      "version.");
            return c;
        }
    }
    if (c.version > known) {
        c.verdict = SchemaCheck::Verdict::Newer;
        c.reason = QStringLiteral("The database has schema version %1; this program knows "
                                  "versions up to %2. Open it with a newer Zelmora program.")
                       .arg(c.version)
                       .arg(known);
        return c;
    }
    if (c.version < 1) {
        c.reason = QStringLiteral("Not a Zelmora database: schema version %1.").arg(c.version);
        return c;
    }
    // The tables of the newest schema, less those that steps after this version will add.
    QSet<QString> required = tablesOfScript(engine);
    for (const SchemaStep& s : steps)
        if (s.version > c.version)
            for (const QString& t : s.addsTables)
                required.remove(t.toLower());
    for (const QString& t : required) {
        if (!present.contains(t)) {
            c.reason = QStringLiteral("Not a Zelmora database: the table %1 is missing.")
                           .arg(canonicalName(t));
            return c;
        }
    }
    c.verdict = c.version == known ? SchemaCheck::Verdict::Current : SchemaCheck::Verdict::Older;
    return c;
}

bool migrateSchema(Database& db, int from, const QVector<SchemaStep>& steps, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    WriteTransaction tx(db);
    if (!tx.ok())
        return fail(db.lastErrorText());
    int reached = from;
    for (const SchemaStep& s : steps) {
        if (s.version <= from)
            continue;
        const QString script = db.engine() == Engine::SQLite ? s.sqlite : s.postgresql;
        for (const QString& stmt : splitStatements(script)) {
            if (!db.execute(stmt))
                return fail(QStringLiteral("Upgrading to schema version %1 failed: %2")
                                .arg(s.version)
                                .arg(db.lastErrorText()));
        }
        reached = s.version;
    }
    if (reached != from &&
        !db.execute(QStringLiteral("UPDATE SchemaInfo SET Version = ?"), {reached}))
        return fail(db.lastErrorText());
    if (!tx.commit())
        return fail(db.lastErrorText());
    return true;
}
