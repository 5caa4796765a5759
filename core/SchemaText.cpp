/*
 * Reads the SQL scripts and report definitions compiled into the program as Qt resources, cuts a
 * script into statements that can be run one at a time, and restores the schema's spelling of
 * names. Each reader has the resource registered first, by the one-time step in schemaScript, and
 * gives an empty result when its file cannot be opened. The spellings come from the SQLite script
 * alone, whichever engine is in use.
 */
#include "SchemaText.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

// Stands at global scope because Q_INIT_RESOURCE may not be used inside a namespace.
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

QByteArray standardReportsText()
{
    schemaScript(Engine::SQLite); // loads the resource
    QFile f(QStringLiteral(":/schema/standard-reports.json"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList splitStatements(const QString& script)
{
    QStringList out;
    QString current;
    // A function's body ($f$ ... $f$) spans lines that end in semicolons of its own.
    static const QRegularExpression dollarTag(QStringLiteral("\\$[A-Za-z_]*\\$"));
    QString openTag;
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (openTag.isEmpty() &&
            (t.startsWith(QLatin1String("--")) || (t.isEmpty() && current.isEmpty())))
            continue;
        current += line + QLatin1Char('\n');
        for (auto it = dollarTag.globalMatch(line); it.hasNext();) {
            const QString tag = it.next().captured();
            if (openTag.isEmpty())
                openTag = tag;
            else if (tag == openTag)
                openTag.clear();
        }
        // Only a semicolon that ends a line outside a body ends a statement: "a; b;" on one line
        // comes out as one statement, less its last semicolon.
        if (openTag.isEmpty() && t.endsWith(QLatin1Char(';'))) {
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

QString canonicalName(const QString& name)
{
    // Built once, on first use. An indented line gives its first word; a name met twice keeps the
    // later spelling.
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
