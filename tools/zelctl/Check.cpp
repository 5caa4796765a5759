// The health of a database: what an operator looks at before the stations open.
#include "Commands.h"

#include "Clock.h"
#include "Database.h"
#include "ReviewList.h"
#include "Schema.h"
#include "StationClock.h"

#include <QDateTime>
#include <QFile>
#include <QSqlQuery>
#include <sys/stat.h>

namespace {

// Opens a database read-only, runs a fixed list of checks on it and prints one result for each;
// the exit code tells a script whether anything was found. Each check hands back a Finding, and an
// empty problem list is the one sign of a pass, so a query that fails must leave a problem there
// too. Schema version, integrity and indexes have code of their own, while the checks on rows
// share rowsFound and differ only in SQL and message format. runCheck gathers all findings before
// it prints the first, and a check that fails does not keep the later ones from running.
struct Finding
{
    QString check;
    QStringList problems; // empty: passed
    QString note;         // said when it passed
};

// A clock time as minutes on one scale for both engines, less its UTC offset (none kept: 0).
QString utcMinutes(Database& db, const char* column, const char* offset)
{
    return (db.engine() == Engine::SQLite
                ? QStringLiteral("(julianday(%1) * 1440 - COALESCE(%2, 0))")
                : QStringLiteral("(EXTRACT(EPOCH FROM %1) / 60 - COALESCE(%2, 0))"))
        .arg(QLatin1String(column), QLatin1String(offset));
}

// Stations whose own clock differs from the server's by more than the site allows.
Finding stationClocks(Database& db)
{
    Finding f{QStringLiteral("station clocks"), {}, {}};
    QString error;
    const QVector<SkewedStation> skewed = skewedStations(db, &error);
    if (!error.isEmpty())
        f.problems << error;
    for (const SkewedStation& s : skewed)
        f.problems << skewText(s) + QStringLiteral(" (last seen %1).").arg(s.lastSeen.toDbString());
    return f;
}

Finding schemaVersion(Database& db)
{
    Finding f{QStringLiteral("schema version"), {}, {}};
    QSqlQuery q;
    QStringList versions;
    // A failed query and an empty table both leave the list empty and are reported as 0 rows, so
    // neither can pass.
    if (db.query(q, QStringLiteral("SELECT Version FROM SchemaInfo")))
        while (q.next())
            versions << q.value(0).toString();
    // kSchemaVersion is the version this build's schema writes into SchemaInfo.
    if (versions.size() != 1)
        f.problems
            << QStringLiteral("SchemaInfo holds %1 rows instead of one.").arg(versions.size());
    else if (versions.first().toInt() != kSchemaVersion)
        f.problems << QStringLiteral("The schema version is %1; this program knows version %2.")
                          .arg(versions.first())
                          .arg(kSchemaVersion);
    else
        f.note = versions.first();
    return f;
}

Finding integrity(Database& db)
{
    Finding f{QStringLiteral("integrity"), {}, {}};
    QSqlQuery q;
    if (db.engine() == Engine::SQLite) {
        if (!db.query(q, QStringLiteral("PRAGMA integrity_check"))) {
            f.problems << db.lastErrorText();
            return f;
        }
        // A healthy file answers with the single row "ok"; otherwise the rows describe the damage,
        // and each becomes a problem of its own.
        while (q.next())
            if (q.value(0).toString() != QLatin1String("ok"))
                f.problems << q.value(0).toString();
        return f;
    }
    // The server checks its own pages; what it can leave behind is an index a failed build
    // marked invalid.
    if (!db.query(q, QStringLiteral("SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid = "
                                    "i.indexrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
                                    "WHERE n.nspname = current_schema() AND NOT i.indisvalid"))) {
        f.problems << db.lastErrorText();
        return f;
    }
    while (q.next())
        f.problems << QStringLiteral("The index %1 is not valid.").arg(q.value(0).toString());
    return f;
}

// Compares the names from schemaIndexes() with the engine's catalogue. Both sides are put in lower
// case because PostgreSQL folds unquoted names and SQLite keeps them as written. Only names count:
// an index the schema does not declare is not reported, nor are the columns of one that has the
// right name.
Finding indexes(Database& db)
{
    Finding f{QStringLiteral("indexes"), {}, {}};
    QSqlQuery q;
    const QString sql =
        db.engine() == Engine::SQLite
            ? QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'index'")
            : QStringLiteral("SELECT lower(indexname) FROM pg_indexes WHERE schemaname = "
                             "current_schema()");
    QStringList present;
    if (!db.query(q, sql)) {
        f.problems << db.lastErrorText();
        return f;
    }
    while (q.next())
        present << q.value(0).toString();
    for (const QString& name : schemaIndexes())
        if (!present.contains(name.toLower()))
            f.problems << QStringLiteral("The index %1 is missing.").arg(name);
    return f;
}

// Each row of the query is one problem, told by the format with the row's columns.
Finding rowsFound(Database& db, const QString& check, const QString& sql, const QVariantList& binds,
                  const QString& format)
{
    Finding f{check, {}, {}};
    QSqlQuery q;
    if (!db.query(q, sql, binds)) {
        f.problems << db.lastErrorText();
        return f;
    }
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            // A time can arrive as a QDateTime or as plain text; the fixed layout makes the former
            // independent of the locale.
            values << (v.typeId() == QMetaType::QDateTime
                           ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                           : v.toString());
        }
        // In one pass: a value that looks like a marker stays as it is.
        QString line;
        // A marker is % and one digit, counted from 1 in the order of the SELECT, so columns and
        // format must be changed together. With the row 12, 7, 08:00, 07:30, "Record %1 of
        // employee %2 ends at %4" becomes "Record 12 of employee 7 ends at 07:30". A digit beyond
        // the last column leaves the marker in the text, and %10 would be read as %1 followed by a
        // 0.
        for (qsizetype i = 0; i < format.size(); ++i) {
            const int n = i + 1 < format.size() ? format[i + 1].digitValue() : -1;
            if (format[i] == QLatin1Char('%') && n >= 1 && n <= values.size()) {
                line += values[n - 1];
                ++i;
            } else {
                line += format[i];
            }
        }
        f.problems << line;
    }
    return f;
}

// The supervisor's review list, as the administration program shows it.
Finding reviewRows(Database& db)
{
    Finding f{QStringLiteral("nothing waits for review"), {}, {}};
    QVector<review::Item> rows;
    QString why;
    if (!review::waiting(db, currentTime(), &rows, &why)) {
        f.problems << why;
        return f;
    }
    for (const review::Item& r : rows) {
        QString who = r.userId.isEmpty() ? r.name : QStringLiteral("%1 (%2)").arg(r.name, r.userId);
        if (r.day.isValid())
            who += QStringLiteral(", ") + r.day.toString(Qt::ISODate);
        f.problems << QStringLiteral("%1: %2: %3").arg(r.kind, who, r.why);
    }
    return f;
}

// A database file made outside the programs (copied in, created by the engine's own shell) may
// carry a mode that lets every user of the machine read password hashes and fingerprints.
Finding fileModes(const Database& db)
{
    Finding f{QStringLiteral("database files private"), {}, {}};
    if (db.engine() != Engine::SQLite)
        return f;
    const QString file = db.location();
    for (const QString& path :
         {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")}) {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            continue; // no journal beside it
        if ((st.st_mode & (S_IROTH | S_IWOTH)) != 0)
            f.problems << QStringLiteral("%1 is open to every user of this machine (mode %2); "
                                         "make it private with: chmod o-rwx %1")
                              .arg(path, QString::number(st.st_mode & 07777, 8)
                                             .rightJustified(4, QLatin1Char('0')));
    }
    return f;
}

} // namespace

int runCheck(const QString& location)
{
    QString why;
    const OpenOptions options = readingOptions();
    OpenFailure failure = OpenFailure::None;
    auto db = Database::open(location, options, &why, &failure);
    if (!db && failure == OpenFailure::NewerSchema) {
        // Written by a newer program: that is a finding about this database, not a failure.
        inform(QStringLiteral("FAILED  schema version"));
        inform(QStringLiteral("        ") + why);
        complain(QStringLiteral("%1 needs attention: 1 problems found.").arg(location));
        return kExitAttention;
    }
    if (!db) {
        complain(QStringLiteral("%1: %2").arg(location, why));
        return kExitFailed;
    }
    if (!loginFit(*db, location))
        return kExitFailed;
    const QString dayAgo = currentTime().addSecs(-24 * 3600).toDbString();
    const QVector<Finding> findings = {
        schemaVersion(*db),
        fileModes(*db),
        integrity(*db),
        indexes(*db),
        rowsFound(*db, QStringLiteral("one open Work record per employee"),
                  QStringLiteral("SELECT UserId, COUNT(*) FROM HoursWorked WHERE Type = 0 AND "
                                 "Completed = FALSE GROUP BY UserId HAVING COUNT(*) > 1 "
                                 "ORDER BY UserId"),
                  {}, QStringLiteral("Employee %1 has %2 open Work records.")),
        rowsFound(*db, QStringLiteral("out-times after in-times"),
                  // As instants: out at 1:10 after the clocks went back follows in at 1:30.
                  QStringLiteral("SELECT HoursWorkedId, UserId, TimeIn, TimeOut FROM HoursWorked "
                                 "WHERE %1 < %2 ORDER BY HoursWorkedId")
                      .arg(utcMinutes(*db, "TimeOut", "TimeOutOffset"),
                           utcMinutes(*db, "TimeIn", "TimeInOffset")),
                  {},
                  QStringLiteral("Record %1 of employee %2 ends at %4, before it starts at %3.")),
        rowsFound(*db, QStringLiteral("no record open for more than 24 hours"),
                  QStringLiteral("SELECT HoursWorkedId, UserId, TimeIn FROM HoursWorked WHERE "
                                 "Completed = FALSE AND TimeIn < ? ORDER BY HoursWorkedId"),
                  {dayAgo},
                  QStringLiteral("Record %1 of employee %2 is open since %3, more than 24 hours "
                                 "ago.")),
        // What the stations seen in the last hour said of punches made while the server was away.
        rowsFound(*db, QStringLiteral("punches queued at stations"),
                  QStringLiteral("SELECT Station, Queued, OldestQueued FROM StationStatus WHERE "
                                 "Queued > 0 AND LastSeen >= ? ORDER BY Station"),
                  {currentTime().addSecs(-3600).toDbString()},
                  QStringLiteral("Station %1 has %2 punches not yet sent to the server, the "
                                 "oldest from %3.")),
        stationClocks(*db),
        reviewRows(*db),
    };
    int problems = 0;
    for (const Finding& f : findings) {
        if (f.problems.isEmpty()) {
            inform(QStringLiteral("ok      %1%2")
                       .arg(f.check, f.note.isEmpty() ? QString() : QStringLiteral(" ") + f.note));
            continue;
        }
        problems += int(f.problems.size());
        inform(QStringLiteral("FAILED  %1").arg(f.check));
        for (const QString& p : f.problems)
            inform(QStringLiteral("        ") + p);
    }
    if (problems > 0) {
        complain(
            QStringLiteral("%1 needs attention: %2 problems found.").arg(location).arg(problems));
        return kExitAttention;
    }
    return kExitOk;
}
