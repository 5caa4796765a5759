// Moves a whole SQLite database into an empty server database, in one transaction, and proves
// the move by a row count and a checksum of every table before it commits.
#include "Commands.h"

#include "Database.h"
#include "Schema.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <algorithm>

namespace {

enum class Kind
{
    Bool,
    Integer,
    Double,
    Timestamp,
    Bytes,
    Text
};

Kind kindOf(const QString& serverType)
{
    if (serverType == QLatin1String("boolean"))
        return Kind::Bool;
    if (serverType == QLatin1String("smallint") || serverType == QLatin1String("integer") ||
        serverType == QLatin1String("bigint"))
        return Kind::Integer;
    if (serverType == QLatin1String("double precision") || serverType == QLatin1String("real") ||
        serverType == QLatin1String("numeric"))
        return Kind::Double;
    if (serverType.startsWith(QLatin1String("timestamp")))
        return Kind::Timestamp;
    if (serverType == QLatin1String("bytea"))
        return Kind::Bytes;
    return Kind::Text;
}

struct Column
{
    QString name; // as the server spells it
    Kind kind = Kind::Text;
};

struct Table
{
    QString name; // as the server spells it
    QVector<Column> columns;
    QString identity; // the column whose sequence hands out new IDs, if any

    QString ref() const { return Database::quoted(name); }
    QString columnList() const
    {
        QStringList out;
        for (const Column& c : columns)
            out << Database::quoted(c.name);
        return out.join(QStringLiteral(", "));
    }
};

// SQLite keeps flags as integers; the server wants true and false.
QVariant asBool(const QVariant& v)
{
    if (v.isNull())
        return QVariant(QMetaType(QMetaType::Bool));
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return QVariant(s == QLatin1String("true") || s == QLatin1String("t") ||
                        (s.toLongLong() != 0));
    }
    return QVariant(v.toLongLong() != 0);
}

// One value as text both engines give alike, so the same rows make the same checksum.
QString canonical(const QVariant& v, Kind kind)
{
    if (v.isNull())
        return QStringLiteral("\\N");
    switch (kind) {
    case Kind::Bool:
        return asBool(v).toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Integer:
        return QString::number(v.toLongLong());
    case Kind::Double:
        return QString::number(v.toDouble(), 'g', 17);
    case Kind::Timestamp: {
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return v.toString();
    }
    case Kind::Bytes:
        return QString::fromLatin1(v.toByteArray().toHex());
    case Kind::Text:
        break;
    }
    return v.toString();
}

struct Digest
{
    qint64 rows = 0;
    QByteArray sum;
    bool operator==(const Digest&) const = default;
};

// Rows hashed one by one and the sorted hashes hashed again: the order the engines hand the
// rows out in does not matter, every value does.
bool digestOf(QSqlDatabase& db, const Table& t, Digest* out, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2").arg(t.columnList(), t.ref()))) {
        *error = q.lastError().text();
        return false;
    }
    QVector<QByteArray> hashes;
    while (q.next()) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (int i = 0; i < t.columns.size(); ++i) {
            const QByteArray text = canonical(q.value(i), t.columns[i].kind).toUtf8();
            h.addData(QByteArray::number(text.size()) + ':' + text);
        }
        hashes << h.result();
    }
    std::sort(hashes.begin(), hashes.end());
    QCryptographicHash all(QCryptographicHash::Sha256);
    for (const QByteArray& h : hashes)
        all.addData(h);
    out->rows = hashes.size();
    out->sum = all.result().toHex().left(16);
    return true;
}

// The tables as the new schema made them on the server, in the schema's order.
bool serverTables(QSqlDatabase& db, QVector<Table>* out, QString* error)
{
    QSqlQuery q(db);
    for (const QString& name : schemaTables()) {
        Table t;
        if (!q.prepare(QStringLiteral(
                "SELECT table_name, column_name, data_type, is_identity FROM "
                "information_schema.columns WHERE table_schema = current_schema() AND "
                "lower(table_name) = lower(?) ORDER BY ordinal_position")))
            return (*error = q.lastError().text(), false);
        q.addBindValue(name);
        if (!q.exec())
            return (*error = q.lastError().text(), false);
        while (q.next()) {
            t.name = q.value(0).toString();
            t.columns << Column{q.value(1).toString(), kindOf(q.value(2).toString())};
            if (q.value(3).toString() == QLatin1String("YES"))
                t.identity = q.value(1).toString();
        }
        if (t.columns.isEmpty())
            return (*error = QStringLiteral("The new schema has no table %1.").arg(name), false);
        *out << t;
    }
    return true;
}

bool copyRows(QSqlDatabase& from, QSqlDatabase& to, const Table& t, QString* error)
{
    QSqlQuery read(from);
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT %1 FROM %2").arg(t.columnList(), t.ref())))
        return (*error = QStringLiteral("%1: %2").arg(t.name, read.lastError().text()), false);
    QStringList marks;
    for (int i = 0; i < t.columns.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery write(to);
    if (!write.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(t.ref(), t.columnList(), marks.join(QStringLiteral(", ")))))
        return (*error = QStringLiteral("%1: %2").arg(t.name, write.lastError().text()), false);
    while (read.next()) {
        for (int i = 0; i < t.columns.size(); ++i) {
            const QVariant v = read.value(i);
            write.bindValue(i, t.columns[i].kind == Kind::Bool ? asBool(v) : v);
        }
        if (!write.exec())
            return (*error = QStringLiteral("%1: %2").arg(t.name, write.lastError().text()), false);
    }
    return true;
}

// New rows on the server must get IDs above every one moved.
bool moveSequence(QSqlDatabase& db, const Table& t, QString* error)
{
    if (t.identity.isEmpty())
        return true;
    QSqlQuery q(db);
    const QString col = Database::quoted(t.identity);
    if (!q.prepare(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), "
                                  "COALESCE((SELECT MAX(%1) FROM %2), 0) + 1, false)")
                       .arg(col, t.ref())))
        return (*error = q.lastError().text(), false);
    q.addBindValue(t.ref());
    q.addBindValue(t.identity);
    if (!q.exec())
        return (*error = QStringLiteral("%1: %2").arg(t.name, q.lastError().text()), false);
    return true;
}

// The file is read through its own connection: every table, as the engine stores it.
int migrate(QSqlDatabase& from, ServerLink& target)
{
    QString why;
    QSqlDatabase& to = target.db();
    QSqlQuery tq(to);
    if (!tq.exec(QStringLiteral("BEGIN")) || !target.createSchema(&why)) {
        complain(why.isEmpty() ? tq.lastError().text() : why);
        return kExitFailed;
    }
    QVector<Table> tables;
    if (!serverTables(to, &tables, &why)) {
        complain(why);
        return kExitFailed;
    }
    // The schema seeds a few rows (the finger names, the version); the file's own rows replace
    // them.
    for (const Table& t : tables)
        if (!tq.exec(QStringLiteral("DELETE FROM %1").arg(t.ref()))) {
            complain(tq.lastError().text());
            return kExitFailed;
        }
    // One read transaction on the file: stations punching meanwhile do not tear the copy.
    QSqlQuery sq(from);
    if (!sq.exec(QStringLiteral("BEGIN"))) {
        complain(sq.lastError().text());
        return kExitFailed;
    }
    for (const Table& t : tables)
        if (!copyRows(from, to, t, &why) || !moveSequence(to, t, &why)) {
            complain(why);
            return kExitFailed;
        }
    bool same = true;
    QStringList lines;
    for (const Table& t : tables) {
        Digest a;
        Digest b;
        if (!digestOf(from, t, &a, &why) || !digestOf(to, t, &b, &why)) {
            complain(why);
            return kExitFailed;
        }
        const QString name = t.name;
        if (a == b) {
            lines << QStringLiteral("%1: %2 rows, checksum %3")
                         .arg(name)
                         .arg(a.rows)
                         .arg(QString::fromLatin1(a.sum));
        } else {
            same = false;
            complain(QStringLiteral("%1 differs after the copy: %2 rows (checksum %3) in the "
                                    "file, %4 rows (checksum %5) on the server.")
                         .arg(name)
                         .arg(a.rows)
                         .arg(QString::fromLatin1(a.sum))
                         .arg(b.rows)
                         .arg(QString::fromLatin1(b.sum)));
        }
    }
    sq.exec(QStringLiteral("COMMIT"));
    if (!same) {
        complain(QStringLiteral("Nothing was written to the server."));
        return kExitFailed;
    }
    if (!tq.exec(QStringLiteral("COMMIT"))) {
        complain(tq.lastError().text());
        return kExitFailed;
    }
    for (const QString& l : lines)
        inform(l);
    return kExitOk;
}

} // namespace

int runMigrate(const QString& file, const QString& url)
{
    if (!Database::isServerAddress(url)) {
        complain(QStringLiteral("migrate moves a file to a server: the second argument must be a "
                                "postgresql:// address."));
        return kExitUsage;
    }
    QString why;
    auto source = openForReading(file);
    if (!source)
        return kExitFailed;
    const QVariant version = source->scalar(QStringLiteral("SELECT MAX(Version) FROM SchemaInfo"));
    if (version.toInt() != kSchemaVersion) {
        complain(QStringLiteral("%1 has schema version %2; this zelctl moves version %3 only.")
                     .arg(file, version.toString())
                     .arg(kSchemaVersion));
        return kExitFailed;
    }
    ServerLink target(url);
    if (!target.openEmpty(&why)) {
        complain(why);
        return kExitFailed;
    }
    // Any failure leaves the open transaction to the connection's end, which rolls it back.
    return migrate(source->sql(), target);
}
