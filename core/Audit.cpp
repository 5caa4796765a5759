/*
 * Writes what changed in a table to AuditLog as compact JSON, reads a record's history back, and
 * keeps the last closed day in ClosedPeriod. The recording functions stamp their rows with the
 * time, program, machine, account and reason. Program, reason and the on/off switch are plain
 * globals of the process; the scope objects replace one for a while and put the old value back.
 * The functions that close and reopen periods check the request first, then let setClosed replace
 * the day and write the audit row in one transaction.
 */
#include "Audit.h"

#include "Clock.h"
#include "Database.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

namespace audit {

namespace {

Program g_program = Program::Administration;
bool g_enabled = true;
QString g_reason;

bool isPasswordColumn(const QString& column)
{
    return column.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 ||
           column.compare(QLatin1String("AdminPassword"), Qt::CaseInsensitive) == 0;
}

// Both engines' forms of a value as one JSON value: PostgreSQL's true is SQLite's 1.
QJsonValue jsonOf(const QVariant& v)
{
    // A column missing from one map arrives here as an invalid value and so equals a NULL. An
    // insert, whose before map is empty, therefore lists just the columns that received a value.
    if (!v.isValid() || v.isNull())
        return QJsonValue::Null;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::QDateTime:
        // Formatted like the text form of a moment, so a date-time value from one engine compares
        // equal to the same moment held as text.
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QByteArray:
        return QStringLiteral("(%1 bytes)").arg(v.toByteArray().size());
    default:
        return v.toString();
    }
}

} // namespace

// Looked up on the first call and kept for the life of the process.
QString osUser()
{
    // The account the process runs as, not what its environment claims ($USER is blank in a
    // service and anyone can set it); an account without a name is written as its number.
    static const QString user = [] {
        const uid_t uid = getuid();
        if (const passwd* pw = getpwuid(uid); pw && pw->pw_name && *pw->pw_name)
            return QString::fromLocal8Bit(pw->pw_name);
        return QString::number(uid);
    }();
    return user;
}

QString machineName()
{
    static const QString machine = QSysInfo::machineHostName();
    return machine;
}

QString programName(Program p)
{
    // There is no default label, so the compiler can warn when a Program is added without a name.
    // The names are stored in AuditLog; changing one leaves the rows already written with the old
    // text.
    switch (p) {
    case Program::Station:
        return QStringLiteral("station");
    case Program::Administration:
        return QStringLiteral("administration");
    case Program::CardReader:
        return QStringLiteral("card reader download");
    case Program::Zelctl:
        return QStringLiteral("zelctl");
    }
    return {};
}

void setProgram(Program p)
{
    g_program = p;
}

Program program()
{
    return g_program;
}

void setEnabled(bool on)
{
    g_enabled = on;
}

bool enabled()
{
    return g_enabled;
}

// m_before is set before the body overwrites the global. Nested scopes restore correctly as long
// as they end in reverse order, as local objects do.
ProgramScope::ProgramScope(Program p) : m_before(g_program)
{
    g_program = p;
}

ProgramScope::~ProgramScope()
{
    g_program = m_before;
}

// A blank reason is kept as an empty one and hides the reason of an enclosing scope while this one
// lives; rows written then carry NULL.
ReasonScope::ReasonScope(const QString& reason) : m_before(g_reason)
{
    g_reason = reason.trimmed();
}

ReasonScope::~ReasonScope()
{
    g_reason = m_before;
}

QString currentReason()
{
    return g_reason;
}

bool isAudited(const QString& table)
{
    // The names must be in lower case here, because the lookup lowers the table name it is given.
    static const QSet<QString> tables{
        QStringLiteral("hoursworked"),      QStringLiteral("userinfo"),
        QStringLiteral("scheduletemplate"), QStringLiteral("userschedule"),
        QStringLiteral("config"),           QStringLiteral("default"),
        QStringLiteral("closedperiod")};
    return tables.contains(table.toLower());
}

QString changesText(const QVariantMap& before, const QVariantMap& after)
{
    // Column names compared without letter case: the engines spell them differently. Each
    // name is lowered once (a schedule week has 28 columns, and a copy writes thousands).
    QMap<QString, QString> names;
    // Fills names as a side effect. The after map goes second, so its spelling is the one shown:
    // "timein" before and "TimeIn" after give the key "TimeIn". A column found in one map alone
    // keeps that map's spelling.
    auto byLower = [&names](const QVariantMap& m) {
        QHash<QString, QVariant> out;
        for (auto it = m.cbegin(); it != m.cend(); ++it) {
            const QString lower = it.key().toLower();
            names.insert(lower, it.key());
            if (!out.contains(lower))
                out.insert(lower, it.value());
        }
        return out;
    };
    const QHash<QString, QVariant> beforeLower = byLower(before);
    const QHash<QString, QVariant> afterLower = byLower(after);
    QJsonObject out;
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const QJsonValue was = jsonOf(beforeLower.value(it.key()));
        const QJsonValue now = jsonOf(afterLower.value(it.key()));
        // Compared as JSON, not as QVariant: a 1 before and a true after both became 1, so the
        // column is left out.
        if (was == now)
            continue;
        // The values are compared like any others, but neither the old nor the new one gets into
        // the log.
        if (isPasswordColumn(it.value()))
            out.insert(it.value(), QStringLiteral("changed"));
        else
            out.insert(it.value(), QJsonArray{was, now});
    }
    // Without this an unchanged record would give "{}", and the callers' isEmpty() tests would not
    // recognise it.
    if (out.isEmpty())
        return {};
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

bool record(Database& db, const Change& c)
{
    // Reports success, so that a caller does not roll its change back because logging is off.
    if (!g_enabled)
        return true;
    const QString changes = changesText(c.before, c.after);
    // Only an update is dropped for having no changes; an insert or delete without column values
    // still gets its row.
    if (changes.isEmpty() && c.action == QLatin1String("update"))
        return true;
    return db.execute(QStringLiteral("INSERT INTO AuditLog (Moment, Program, Machine, OsUser, "
                                     "TableName, RecordKey, Action, Changes, Reason) VALUES "
                                     "(?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {currentTime().toDbValue(), programName(g_program), machineName(), osUser(),
                       c.table, c.key, c.action, changes,
                       g_reason.isEmpty() ? QVariant() : QVariant(g_reason)});
}

int rowsPerInsert(const Database& db)
{
    // PostgreSQL takes at most 65535 parameters in a statement. With the 9 audit columns, 400 rows
    // need 3600; a table written with this row count could have up to 163 columns.
    return db.engine() == Engine::PostgreSQL ? 400 : 8;
}

QString valuesPlaceholders(int columns, int rows)
{
    // For 2 columns and 3 rows the result is "(?, ?), (?, ?), (?, ?)". With 0 rows it is empty,
    // which cannot follow VALUES, so callers must not ask for that.
    QStringList marks(columns, QStringLiteral("?"));
    const QString tuple = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    return QStringList(rows, tuple).join(QStringLiteral(", "));
}

bool recordAll(Database& db, const QVector<Change>& changes)
{
    if (!g_enabled)
        return true;
    constexpr int kColumns = 9;
    const int perStatement = rowsPerInsert(db);
    // Taken once, so all rows of the call carry the same moment, however many statements they
    // need.
    const QVariant moment = currentTime().toDbValue();
    const QString program = programName(g_program);
    const QString machine = machineName();
    const QString user = osUser();
    const QVariant reason = g_reason.isEmpty() ? QVariant() : QVariant(g_reason);
    auto statementFor = [](int rows) {
        return QStringLiteral("INSERT INTO AuditLog (Moment, Program, Machine, OsUser, TableName, "
                              "RecordKey, Action, Changes, Reason) VALUES ") +
               valuesPlaceholders(kColumns, rows);
    };
    // One statement serves all full batches; just the shorter rest gets its own text. With 8 rows
    // to a statement, 20 logged changes go out as 8, 8 and 4.
    Database::Statement full(db, statementFor(perStatement));
    QVariantList binds;
    binds.reserve(kColumns * perStatement);
    int rows = 0;
    auto flush = [&] {
        // Nothing is pending when there were no changes to log or their number was an exact
        // multiple of perStatement.
        if (rows == 0)
            return true;
        const bool ok =
            rows == perStatement ? db.execute(full, binds) : db.execute(statementFor(rows), binds);
        binds.clear();
        rows = 0;
        return ok;
    };
    for (const Change& c : changes) {
        const QString text = changesText(c.before, c.after);
        if (text.isEmpty() && c.action == QLatin1String("update"))
            continue;
        // Nine values in the order of the column list above; adding a column means changing that
        // list, kColumns and this line together.
        binds << moment << program << machine << user << c.table << c.key << c.action << text
              << reason;
        // Skipped updates never reach this count, so binds holds exactly rows times kColumns
        // values at each flush.
        if (++rows == perStatement && !flush())
            return false;
    }
    const bool ok = flush();
    full.finish();
    return ok;
}

namespace {
// A text value as a JSON string, in SQL: the same text changesText would write for it.
QString jsonStringSql(const QString& expr)
{
    // Backslashes are doubled first. The other way round, the backslash put before a quote would
    // itself be doubled and the quote would end the string early. The text a"b becomes "a\"b" and
    // a\b becomes "a\\b".
    return QStringLiteral("'\"' || REPLACE(REPLACE(%1, '\\', '\\\\'), '\"', '\\\"') || '\"'")
        .arg(expr);
}
} // namespace

bool recordRenumbering(Database& db, const QString& table, const QString& column,
                       const QString& keyExpr, const QVariantList& keyBinds, const QString& newExpr,
                       const QVariantList& newBinds)
{
    if (!g_enabled)
        return true;
    // One statement for all rows: a renumbering may touch every clock record there is. The
    // server types a bare parameter of a select list as text, which a timestamp column refuses.
    const bool pg = db.engine() == Engine::PostgreSQL;
    const QString moment = pg ? QStringLiteral("CAST(? AS timestamp(0))") : QStringLiteral("?");
    const QString text = pg ? QStringLiteral("CAST(? AS TEXT)") : QStringLiteral("?");
    // For a column UserId going from 7 to 12 the SQL builds {"UserId":["7","12"]}. All parts go
    // into one arg() call, which fills the markers in a single pass, so a percent sign and digit
    // inside keyExpr or newExpr are not taken for a marker.
    const QString sql =
        QStringLiteral("INSERT INTO AuditLog (Moment, Program, Machine, OsUser, TableName, "
                       "RecordKey, Action, Changes, Reason) SELECT %1, %2, %2, %2, %2, %3, "
                       "'renumber', '{\"%4\":[' || %5 || ',' || %6 || ']}', %2 FROM %7 WHERE %4 "
                       "IS NOT NULL")
            .arg(moment, text, keyExpr, column, jsonStringSql(column), jsonStringSql(newExpr),
                 table);
    QVariantList binds{currentTime().toDbValue(), programName(g_program), machineName(), osUser(),
                       table};
    // The binds follow the question marks from left to right: moment, program, machine, user,
    // table, then those of keyExpr, those of newExpr, and the reason last.
    binds << keyBinds << newBinds << (g_reason.isEmpty() ? QVariant() : QVariant(g_reason));
    return db.execute(sql, binds);
}

bool writeSingleRow(Database& db, const QString& table, const QString& sql,
                    const QVariantList& binds)
{
    auto readRow = [&](QVariantMap& out) {
        QSqlQuery q;
        // "Default" is a reserved word; quoting the others would make the server look for
        // them in their letter case.
        const QString ref = table.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0
                                ? Database::quoted(QStringLiteral("Default"))
                                : table;
        if (!db.query(q, QStringLiteral("SELECT * FROM %1").arg(ref)))
            return false;
        // A table without a row is no error: the map stays empty and the function returns true.
        if (q.next()) {
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i)
                out.insert(canonicalName(rec.fieldName(i)), q.value(i));
        }
        // Ends the read before the write that follows on the same connection.
        q.finish();
        return true;
    };
    WriteTransaction tx(db);
    QVariantMap before;
    QVariantMap after;
    // The order matters: the row is read, written and read again inside one transaction, and the
    // two readings give the audit row its old and new values.
    if (!tx.ok() || !readRow(before) || !db.execute(sql, binds) || !readRow(after))
        return false;
    // An empty map means that the table had no row before the write.
    const QString action = before.isEmpty() ? QStringLiteral("insert") : QStringLiteral("update");
    // The key is empty because the table has a single row. The commit is reached only after the
    // audit row was written.
    return record(db, {table, QString(), action, before, after}) && tx.commit();
}

QVector<Entry> history(Database& db, const QString& table, const QString& key)
{
    QVector<Entry> out;
    QSqlQuery q;
    // A failed query gives an empty list, the same as a record without history.
    if (!db.query(q,
                  QStringLiteral("SELECT Moment, Program, Machine, OsUser, Action, Changes, "
                                 "Reason FROM AuditLog WHERE TableName = ? AND RecordKey = ? "
                                 "ORDER BY AuditId"),
                  {table, key}))
        return out;
    while (q.next()) {
        const QVariant moment = q.value(0);
        // Moment arrives as a date-time value or as text, depending on the engine; text is passed
        // on as stored.
        out << Entry{moment.typeId() == QMetaType::QDateTime
                         ? moment.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                         : moment.toString(),
                     q.value(1).toString(),
                     q.value(2).toString(),
                     q.value(3).toString(),
                     q.value(4).toString(),
                     q.value(5).toString(),
                     q.value(6).toString()};
    }
    return out;
}

} // namespace audit

namespace periods {

std::optional<QDate> closedThrough(Database& db)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT MAX(ClosedThrough) FROM ClosedPeriod"));
    // MAX over an empty table yields one NULL, which here means that no period is closed.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    // The first ten characters are the date, so "2024-05-31 00:00:00" is read as 2024-05-31.
    const QDate d = v.typeId() == QMetaType::QDate
                        ? v.toDate()
                        : QDate::fromString(v.toString().left(10), Qt::ISODate);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

bool isClosed(const std::optional<QDate>& through, const QVariant& timeIn)
{
    // A record without a TimeIn belongs to no period and counts as open, as does a text that is
    // not a time.
    if (!through || !timeIn.isValid() || timeIn.isNull())
        return false;
    const std::optional<DateTime> t = DateTime::fromVariant(timeIn);
    if (!t)
        return false;
    // ISO dates sort as text in calendar order. With 2024-05-31 closed, a TimeIn of 2024-05-31
    // 23:59:59 is closed and one of 2024-06-01 00:00:00 is not.
    return t->toDbString().left(10) <= through->toString(Qt::ISODate);
}

QString refusalText(const QDate& through)
{
    return QStringLiteral("The pay period up to %1 is closed: its clock records cannot be "
                          "added, changed or deleted.")
        .arg(DateFormat::shortDate(DateTime::fromQDate(through)));
}

namespace {

bool setClosed(Database& db, const std::optional<QDate>& before, const QDate& through,
               const QString& reason, QString* error)
{
    // Must live until audit::record has run, since that is where the reason is read.
    const audit::ReasonScope why(reason);
    WriteTransaction tx(db);
    const QVariant value = through.isValid() ? QVariant(through.toString(Qt::ISODate)) : QVariant();
    // The old day is deleted and at most one row put back; an invalid day leaves the table empty,
    // meaning nothing is closed.
    bool ok = tx.ok() && db.execute(QStringLiteral("DELETE FROM ClosedPeriod"));
    if (ok && through.isValid())
        ok = db.execute(QStringLiteral("INSERT INTO ClosedPeriod (ClosedThrough) VALUES (?)"),
                        {value});
    const QVariant was = before ? QVariant(before->toString(Qt::ISODate)) : QVariant();
    // Logged as an update even for the first closing or a full reopening; the missing day then
    // shows as null, as in {"ClosedThrough":["2024-05-31",null]}.
    ok = ok && audit::record(db, {QStringLiteral("ClosedPeriod"),
                                  QString(),
                                  QStringLiteral("update"),
                                  {{QStringLiteral("ClosedThrough"), was}},
                                  {{QStringLiteral("ClosedThrough"), value}}});
    if (ok && tx.commit())
        return true;
    if (error)
        *error = db.lastErrorText();
    return false;
}

} // namespace

bool close(Database& db, const QDate& through, QString* error)
{
    // Today is refused as well, so yesterday is the latest day that can be closed.
    if (!through.isValid() || through >= currentTime().date()) {
        if (error)
            *error = QStringLiteral("Only days before today can be closed.");
        return false;
    }
    const std::optional<QDate> before = closedThrough(db);
    // The closing day can only move forward here; moving it back is left to reopen, which demands
    // a reason.
    if (before && through <= *before) {
        if (error)
            *error = QStringLiteral("The pay periods up to %1 are already closed.")
                         .arg(DateFormat::shortDate(DateTime::fromQDate(*before)));
        return false;
    }
    return setClosed(db, before, through, {}, error);
}

bool reopen(Database& db, const QDate& through, const QString& reason, QString* error)
{
    const std::optional<QDate> before = closedThrough(db);
    // With 2024-06-30 closed, reopening after 2024-06-15 leaves the 15th as the last closed day,
    // while 2024-06-30 itself is refused because nothing closed lies after it.
    if (!before || (through.isValid() && through >= *before)) {
        if (error)
            *error = QStringLiteral("No closed pay period lies after that day.");
        return false;
    }
    // Spaces alone are refused, because ReasonScope trims them away and the audit row would carry
    // no reason.
    if (reason.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("Please give the reason for reopening the pay period.");
        return false;
    }
    return setClosed(db, before, through, reason, error);
}

} // namespace periods
