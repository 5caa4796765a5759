/*
 * Decides whether an open database fits this program and brings an older one up to date.
 * inspectSchema reads the recorded version and compares the tables present with those the newest
 * schema script creates, less the ones later steps add. migrateSchema then runs, in one
 * transaction, the statements of each step above the starting version and records the last version
 * reached. The steps hold SQL in both engines' dialects; part of it is generated from the shipped
 * report definitions, so those helpers must return script text that splitStatements can cut at
 * line ends.
 */
#include "SchemaVersion.h"

#include "Database.h"
#include "SiteTime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

namespace {

// The generated statements are plain script text with nowhere to bind a value, so a text goes in
// as a literal with its quotes doubled: O'Hara becomes 'O''Hara'. An expression that holds
// literals of its own is stored the same way and comes back from the table unchanged.
QString sqlText(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// Gives an SQL expression, not a date: the database works it out when the statement runs, in local
// time. Both dialects give text such as 2024-03-01, so the stored default has one form on either
// engine.
QString firstOfMonthSql(Engine engine)
{
    return engine == Engine::SQLite
               ? QStringLiteral("date('now', 'localtime', 'start of month')")
               : QStringLiteral("to_char(date_trunc('month', LOCALTIMESTAMP), 'YYYY-MM-DD')");
}

// The companion of firstOfMonthSql, with the same text form, for the end of the range.
QString todaySql(Engine engine)
{
    return engine == Engine::SQLite ? QStringLiteral("date('now', 'localtime')")
                                    : QStringLiteral("to_char(LOCALTIMESTAMP, 'YYYY-MM-DD')");
}

// The standard reports as this program ships them, in place of the definitions of an older
// one. Only a report still standard (its name with its layout) is renewed; its variables keep
// the values last answered. The expressions are stored as text, never run here.
QString standardReportsSql(Engine engine)
{
    QString sql;
    // A text that does not parse gives an empty array, so no statement is made and the reports in
    // the database stay as they are.
    const QJsonArray reports = QJsonDocument::fromJson(standardReportsText()).array();
    for (const QJsonValue& rv : reports) {
        const QJsonObject r = rv.toObject();
        // The tail shared by the deletes and inserts of one report. It finds the ReportId in the
        // database itself, since the number differs between databases; where no row matches, the
        // same statements delete and insert nothing.
        const QString standard =
            QStringLiteral("FROM Reports WHERE ReportName = %1 AND FileName = %2")
                .arg(sqlText(r.value(QLatin1String("name")).toString()),
                     sqlText(r.value(QLatin1String("file")).toString()));
        // The old lists go first, or the inserts below would add a second copy of each row.
        // Variables is left out on purpose of this list: its rows hold the answers that are to be
        // kept.
        for (const char* table : {"TableList", "ExpressionList", "Criteria", "GroupBy", "OrderBy"})
            sql += QStringLiteral("DELETE FROM %1 WHERE ReportId IN (SELECT ReportId %2);\n")
                       .arg(QLatin1String(table), standard);
        // Writes one INSERT ... SELECT, which yields one row for a matching report and none
        // otherwise. The five texts are filled in by a single arg call, so a percent sign and
        // digit inside an expression are not taken for a placeholder. The line has to end in a
        // semicolon for splitStatements.
        const auto add = [&](const QString& table, const QString& columns, const QString& values,
                             const QString& unless = QString()) {
            sql += QStringLiteral("INSERT INTO %1 (ReportId, %2) SELECT ReportId, %3 %4%5;\n")
                       .arg(table, columns, values, standard, unless);
        };
        const QPair<const char*, const char*> lists[] = {{"tables", "TableList"},
                                                         {"expressions", "ExpressionList"},
                                                         {"groupBy", "GroupBy"},
                                                         {"orderBy", "OrderBy"}};
        // The four plain lists differ only in table and column: TableList keeps its text in
        // TableName, the other three in Expression.
        for (const auto& l : lists)
            for (const QJsonValue& v : r.value(QLatin1String(l.first)).toArray())
                add(QLatin1String(l.second),
                    QLatin1String(qstrcmp(l.second, "TableList") == 0 ? "TableName" : "Expression"),
                    sqlText(v.toString()));
        // Numbers the criteria 1, 2, 3 ... in the order of the JSON array; the count starts again
        // for each report.
        int order = 0;
        for (const QJsonValue& cv : r.value(QLatin1String("criteria")).toArray()) {
            const QJsonObject c = cv.toObject();
            const auto flag = [](bool b) {
                return b ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            };
            // A criterion that leaves out "variable" compares with an expression, and one that
            // leaves out "and" is joined by AND; these are the defaults given to toBool.
            add(QStringLiteral("Criteria"),
                QStringLiteral("LeftExpression, Condition, IsVariable, RightExpression, "
                               "\"Order\", AndCriteria"),
                QStringLiteral("%1, %2, %3, %4, %5, %6")
                    .arg(sqlText(c.value(QLatin1String("left")).toString()))
                    .arg(c.value(QLatin1String("condition")).toInt())
                    .arg(flag(c.value(QLatin1String("variable")).toBool(false)),
                         sqlText(c.value(QLatin1String("right")).toString()))
                    .arg(++order)
                    .arg(flag(c.value(QLatin1String("and")).toBool(true))));
        }
        for (const QJsonValue& vv : r.value(QLatin1String("variables")).toArray()) {
            const QJsonObject v = vv.toObject();
            const QString name = sqlText(v.value(QLatin1String("name")).toString());
            const QString def = v.value(QLatin1String("default")).toString();
            // The two placeholders become SQL expressions and go in without quotes, so the
            // database stores the date of the day the statement runs. Other defaults are quoted as
            // text.
            const QString value = def == QLatin1String("{start}") ? firstOfMonthSql(engine)
                                  : def == QLatin1String("{end}") ? todaySql(engine)
                                                                  : sqlText(def);
            // The extra condition adds a variable only where the report has none of that name. A
            // new variable of a shipped report thus arrives with its default, while one already
            // there keeps its value and its type.
            add(QStringLiteral("Variables"), QStringLiteral("VarName, VarType, DefaultValue"),
                QStringLiteral("%1, %2, %3")
                    .arg(name)
                    .arg(v.value(QLatin1String("type")).toInt())
                    .arg(value),
                QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM Variables v WHERE v.ReportId = "
                               "Reports.ReportId AND v.VarName = %1)")
                    .arg(name));
        }
    }
    return sql;
}

// The audit step's reports, as a new database has them: the "Corrections" report over the
// audit log, and the Time Card's mark on corrected records. Nothing is added to a report of
// that name the administrator has made or changed; the statements each end a line in ';'.
QString auditReportsSql(Engine engine)
{
    // Gives '*' for a record with at least one audit row written by the administration program,
    // renumbering aside. RecordKey is text, so the number is cast before it is compared;
    // PostgreSQL would refuse to compare the two types.
    const QString markExpression = QStringLiteral(
        "CASE WHEN EXISTS (SELECT 1 FROM AuditLog WHERE AuditLog.TableName = 'HoursWorked' AND "
        "AuditLog.RecordKey = CAST(HoursWorked.HoursWorkedId AS TEXT) AND AuditLog.Program = "
        "'administration' AND AuditLog.Action <> 'renumber') THEN '*' ELSE '' END");
    // Both places of %1 take the same literal, so the test for an existing row compares exactly
    // the text that would be inserted.
    QString sql = QStringLiteral("INSERT INTO ExpressionList (ReportId, Expression) SELECT "
                                 "ReportId, %1 FROM Reports WHERE ReportName = 'Time Card' AND "
                                 "FileName = 'TimeCard' AND NOT EXISTS (SELECT 1 FROM "
                                 "ExpressionList e WHERE e.ReportId = Reports.ReportId AND "
                                 "e.Expression = %1);\n")
                      .arg(sqlText(markExpression));
    // The name alone is tested here, while the rows below ask for name and file name. A report
    // called Corrections with another file name therefore gets neither a second entry nor added
    // rows.
    sql += QStringLiteral("INSERT INTO Reports (ReportName, FileName) SELECT 'Corrections', "
                          "'Corrections' WHERE NOT EXISTS (SELECT 1 FROM Reports WHERE "
                          "ReportName = 'Corrections');\n");
    // Rows of the report just added, which has no tables until the last statement.
    const auto addRows = [&](const QString& table, const QString& columns, const QString& values) {
        // The lack of TableList rows marks the report as still being filled. An existing
        // Corrections report that has its tables fails this test in each statement and keeps its
        // lists untouched.
        sql += QStringLiteral("INSERT INTO %1 (ReportId, %2) SELECT ReportId, %3 FROM Reports "
                              "WHERE ReportName = 'Corrections' AND FileName = 'Corrections' AND "
                              "NOT EXISTS (SELECT 1 FROM TableList t WHERE t.ReportId = "
                              "Reports.ReportId);\n")
                   .arg(table, columns, values);
    };
    for (const char* e : {"Moment", "Program", "Machine", "OsUser", "TableName", "RecordKey",
                          "Action", "Changes", "Reason"})
        addRows(QStringLiteral("ExpressionList"), QStringLiteral("Expression"),
                sqlText(QStringLiteral("AuditLog.") + QLatin1String(e)));
    const QString criterion = QStringLiteral("LeftExpression, Condition, IsVariable, "
                                             "RightExpression, \"Order\", AndCriteria");
    // The right side is stored as an SQL expression, so it needs quotes of its own: '''station'''
    // in the statement is kept as 'station', quotes included.
    addRows(QStringLiteral("Criteria"), criterion,
            QStringLiteral("'AuditLog.Program', 1, FALSE, '''station''', 1, TRUE"));
    addRows(QStringLiteral("Criteria"), criterion,
            QStringLiteral("'AuditLog.Program', 1, FALSE, '''card reader download''', 2, TRUE"));
    // IsVariable is TRUE here, so the right side is the name of a variable and has to be spelled
    // as in the Variables rows below.
    addRows(QStringLiteral("Criteria"), criterion,
            QStringLiteral("'AuditLog.Moment', 5, TRUE, 'Start Date', 3, TRUE"));
    // The left side is cut to the day. As text, a moment of 2024-03-31 17:00:00 sorts after the
    // End Date 2024-03-31, while its day is equal to it, so the whole last day is compared as one.
    addRows(QStringLiteral("Criteria"), criterion,
            QStringLiteral("'date(AuditLog.Moment)', 3, TRUE, 'End Date', 4, TRUE"));
    // Moments are kept to the second at best, so AuditId gives rows of the same moment a fixed
    // order.
    for (const char* e : {"AuditLog.Moment", "AuditLog.AuditId"})
        addRows(QStringLiteral("OrderBy"), QStringLiteral("Expression"), sqlText(QLatin1String(e)));
    // The dates first offered: this month so far.
    addRows(QStringLiteral("Variables"), QStringLiteral("VarName, VarType, DefaultValue"),
            QStringLiteral("'Start Date', 2, ") + firstOfMonthSql(engine));
    addRows(QStringLiteral("Variables"), QStringLiteral("VarName, VarType, DefaultValue"),
            QStringLiteral("'End Date', 2, ") + todaySql(engine));
    // Has to stay the last addRows call: once this row is in, the NOT EXISTS test fails and a
    // later call would insert nothing.
    addRows(QStringLiteral("TableList"), QStringLiteral("TableName"), QStringLiteral("'AuditLog'"));
    return sql;
}

// The site's zone (this machine's, for a site that had none) and the UTC offsets of the clock
// times kept so far by its rules. The zone is this machine's at the time of the upgrade.
bool siteTimeRows(Database& db)
{
    const QString zone = QString::fromUtf8(site::machineZoneId());
    // On a false return the caller reads the error text from the database, so this function
    // reports nothing itself.
    if (!db.execute(QStringLiteral("UPDATE Config SET SiteTimeZone = ?"), {zone}))
        return false;
    if (db.engine() == Engine::PostgreSQL) {
        // The server knows the zone rules: the offset is the wall time less its UTC reading.
        const auto offsetOf = [](const char* column) {
            // The inner AT TIME ZONE reads the stored wall time as one of the zone, the outer one
            // writes that instant as UTC wall time. For 08:00 in New York in summer the UTC
            // reading is 12:00; the difference is -4 hours, or -14400 seconds, and division by 60
            // gives -240 minutes. A Null time gives a Null offset.
            return QStringLiteral("CAST(EXTRACT(EPOCH FROM %1 - ((%1 AT TIME ZONE z.name) AT "
                                  "TIME ZONE 'UTC')) / 60 AS smallint)")
                .arg(QLatin1String(column));
        };
        // The one-row table z lets the zone be bound once and used for both columns. The cast
        // gives the parameter a type, which nothing else in that inner SELECT would.
        return db.execute(QStringLiteral("UPDATE HoursWorked SET TimeInOffset = %1, "
                                         "TimeOutOffset = %2 FROM (SELECT CAST(? AS text) AS "
                                         "name) AS z")
                              .arg(offsetOf("TimeIn"), offsetOf("TimeOut")),
                          {zone});
    }
    // SQLite has no zone rules of its own.
    site::setZoneName(zone);
    struct Row
    {
        qint64 id;
        QVariant in, out;
    };
    // The rows are copied out and the query goes out of scope before the first UPDATE, so the
    // table is not changed while a read of it is still open. Records with neither time are not
    // read; their offsets stay Null.
    QVector<Row> rows;
    {
        Database::Rows q;
        if (!db.query(q, QStringLiteral("SELECT HoursWorkedId, TimeIn, TimeOut FROM HoursWorked "
                                        "WHERE TimeIn IS NOT NULL OR TimeOut IS NOT NULL")))
            return false;
        while (q.next())
            rows.append({q.value(0).toLongLong(), q.value(1), q.value(2)});
    }
    // A missing time, or one that cannot be read, gives a null integer, which is bound as Null. An
    // offset of 0 would instead claim that the time was taken at UTC.
    const auto offset = [](const QVariant& v) {
        const std::optional<DateTime> t = DateTime::fromVariant(v);
        return t ? QVariant(site::offsetAt(*t)) : QVariant(QMetaType(QMetaType::Int));
    };
    // Stops at the first failure; the rows already updated belong to the caller's transaction and
    // are not committed.
    for (const Row& r : rows)
        if (!db.execute(QStringLiteral("UPDATE HoursWorked SET TimeInOffset = ?, TimeOutOffset = ? "
                                       "WHERE HoursWorkedId = ?"),
                        {offset(r.in), offset(r.out), r.id}))
            return false;
    return true;
}

// The review list's report, which the renewal of the standard reports then fills.
QString toReviewReportSql()
{
    // Must run before standardReportsSql in the same step, whose statements insert only for a
    // report found in Reports. If a report named To Review already exists with another file name,
    // nothing is added here and the renewal passes it by too.
    return QStringLiteral("INSERT INTO Reports (ReportName, FileName) SELECT 'To Review', "
                          "'ToReview' WHERE NOT EXISTS (SELECT 1 FROM Reports WHERE ReportName = "
                          "'To Review');\n");
}

} // namespace

// The steps stand in ascending order of version, because migrateSchema runs them as listed and
// records the version of the last one. Each has its SQLite and its PostgreSQL script, which must
// lead to the same tables and columns, and the names of the tables it adds, which inspectSchema
// needs. Views are not named there. Steps 6 and 8 both write the shipped reports; an upgrade from
// version 5 does so twice with the same result, and expressions over PayOvertime do no harm in
// step 6 since they are only stored as text.
const QVector<SchemaStep>& schemaSteps()
{
    // In step 6's PayHours, the first review reason that applies wins, and its record puts all
    // minutes under ReviewMinutes. Otherwise lunch is held between 0 and the minutes worked: 480
    // worked with a 30-minute lunch gives 450 paid, and 20 worked gives 0, not -10. The selects
    // are nested because a select cannot use names it defines itself. SQLite's two-argument MIN
    // and MAX are LEAST and GREATEST in PostgreSQL; with one argument, MAX is the aggregate in
    // both.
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
        // 3: the audit log of every change, closed pay periods, clock-outs to review, and the
        // reports that show the corrections.
        {3,
         QStringLiteral("CREATE TABLE AuditLog (\n"
                        "    AuditId INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                        "    Moment TEXT,\n"
                        "    Program TEXT,\n"
                        "    Machine TEXT,\n"
                        "    OsUser TEXT,\n"
                        "    TableName TEXT,\n"
                        "    RecordKey TEXT,\n"
                        "    Action TEXT,\n"
                        "    Changes TEXT,\n"
                        "    Reason TEXT\n"
                        ");\n"
                        "CREATE TABLE ClosedPeriod (\n"
                        "    ClosedThrough TEXT\n"
                        ");\n"
                        "ALTER TABLE HoursWorked ADD COLUMN NeedsReview INTEGER;\n"
                        "CREATE INDEX ix_auditlog_record ON AuditLog (TableName, RecordKey);\n"
                        "CREATE INDEX ix_auditlog_moment ON AuditLog (Moment);\n") +
             auditReportsSql(Engine::SQLite),
         QStringLiteral(
             "CREATE TABLE AuditLog (\n"
             "    AuditId integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,\n"
             "    Moment timestamp(0),\n"
             "    Program varchar(40),\n"
             "    Machine varchar(255),\n"
             "    OsUser varchar(255),\n"
             "    TableName varchar(64),\n"
             "    RecordKey varchar(255),\n"
             "    Action varchar(10),\n"
             "    Changes text,\n"
             "    Reason text\n"
             ");\n"
             "CREATE TABLE ClosedPeriod (\n"
             "    ClosedThrough date\n"
             ");\n"
             "ALTER TABLE HoursWorked ADD COLUMN NeedsReview boolean;\n"
             "CREATE INDEX ix_auditlog_record ON AuditLog (TableName, RecordKey);\n"
             "CREATE INDEX ix_auditlog_moment ON AuditLog (Moment);\n"
             // The programs add audit rows and read them; none may change or remove one.
             "DO $$ BEGIN IF EXISTS (SELECT FROM pg_roles WHERE rolname = 'zelmora_station') "
             "THEN GRANT SELECT, INSERT ON AuditLog TO zelmora_station; GRANT USAGE ON SEQUENCE "
             "auditlog_auditid_seq TO zelmora_station; GRANT SELECT ON ClosedPeriod TO "
             "zelmora_station; END IF; "
             "IF EXISTS (SELECT FROM pg_roles WHERE rolname = 'zelmora_admin') THEN GRANT "
             "SELECT, INSERT ON AuditLog TO zelmora_admin; GRANT USAGE, SELECT ON SEQUENCE "
             "auditlog_auditid_seq TO zelmora_admin; GRANT SELECT, INSERT, UPDATE, DELETE ON "
             "ClosedPeriod TO zelmora_admin; END IF; END $$;\n") +
             auditReportsSql(Engine::PostgreSQL),
         {QStringLiteral("AuditLog"), QStringLiteral("ClosedPeriod")}},
        // 4: whole prints of readers whose prints do not fit the 600-value template, with the
        // kind of reader that made them; older rows keep their template and have neither.
        {4,
         QStringLiteral("ALTER TABLE Template ADD COLUMN ReaderType TEXT;\n"
                        "ALTER TABLE Template ADD COLUMN ReaderPrint BLOB;\n"),
         QStringLiteral("ALTER TABLE Template ADD COLUMN ReaderType varchar(255);\n"
                        "ALTER TABLE Template ADD COLUMN ReaderPrint bytea;\n"),
         {}},
        // 5: the ID a station gives each punch, so that a punch sent again after an unanswered
        // commit is recognised; and what each station last said of its queue of punches made
        // while the server was away.
        {5,
         QStringLiteral("ALTER TABLE HoursWorked ADD COLUMN PunchInId TEXT;\n"
                        "ALTER TABLE HoursWorked ADD COLUMN PunchOutId TEXT;\n"
                        "CREATE UNIQUE INDEX ux_hoursworked_punchin ON HoursWorked (PunchInId);\n"
                        "CREATE UNIQUE INDEX ux_hoursworked_punchout ON HoursWorked "
                        "(PunchOutId);\n"
                        "CREATE TABLE StationStatus (\n"
                        "    Station TEXT NOT NULL PRIMARY KEY,\n"
                        "    LastSeen TEXT,\n"
                        "    Queued INTEGER NOT NULL DEFAULT 0,\n"
                        "    OldestQueued TEXT\n"
                        ");\n"),
         QStringLiteral(
             "ALTER TABLE HoursWorked ADD COLUMN PunchInId varchar(64);\n"
             "ALTER TABLE HoursWorked ADD COLUMN PunchOutId varchar(64);\n"
             "CREATE UNIQUE INDEX ux_hoursworked_punchin ON HoursWorked (PunchInId);\n"
             "CREATE UNIQUE INDEX ux_hoursworked_punchout ON HoursWorked (PunchOutId);\n"
             "CREATE TABLE StationStatus (\n"
             "    Station varchar(255) NOT NULL PRIMARY KEY,\n"
             "    LastSeen timestamp(0),\n"
             "    Queued integer NOT NULL DEFAULT 0,\n"
             "    OldestQueued timestamp(0)\n"
             ");\n"
             "DO $$ BEGIN IF EXISTS (SELECT FROM pg_roles WHERE rolname = 'zelmora_station') "
             "THEN GRANT SELECT, INSERT, UPDATE ON StationStatus TO zelmora_station; END IF; "
             "IF EXISTS (SELECT FROM pg_roles WHERE rolname = 'zelmora_admin') THEN GRANT "
             "SELECT, INSERT, UPDATE, DELETE ON StationStatus TO zelmora_admin; END IF; END "
             "$$;\n"),
         {QStringLiteral("StationStatus")}},
        // 6: the lunch minutes deducted, kept with each lunch mark (a later change of an
        // employee's lunch leaves past pay alone; marks made so far take the employee's present
        // lunch), the one rule of pay that the reports read, and the standard reports over it.
        {6,
         QStringLiteral(
             "ALTER TABLE HoursWorked ADD COLUMN LunchMinutes INTEGER;\n"
             "UPDATE HoursWorked SET LunchMinutes = (SELECT LunchDuration FROM UserInfo "
             "WHERE UserInfo.UserId = HoursWorked.UserId) WHERE Lunch = TRUE;\n"
             "CREATE VIEW PayHours AS\n"
             "SELECT HoursWorkedId, ReviewReason,\n"
             "CASE WHEN Type = 0 THEN TimeIn END AS ClockIn,\n"
             "CASE WHEN Type = 0 THEN TimeOut END AS ClockOut,\n"
             "Worked AS WorkedMinutes,\n"
             "Deducted AS LunchMinutes,\n"
             "CASE WHEN ReviewReason IS NOT NULL THEN 0 WHEN Paid THEN Worked - Deducted ELSE 0 "
             "END AS PaidMinutes,\n"
             "CASE WHEN ReviewReason IS NOT NULL OR Paid THEN 0 ELSE Worked - Deducted END AS "
             "UnpaidMinutes,\n"
             "CASE WHEN ReviewReason IS NOT NULL THEN Worked ELSE 0 END AS ReviewMinutes\n"
             "FROM (SELECT HoursWorkedId, Type, TimeIn, TimeOut, Paid, Worked, ReviewReason,\n"
             "CASE WHEN ReviewReason IS NULL AND Type = 0 AND Lunch\n"
             "THEN MIN(MAX(COALESCE(LunchMinutes, 0), 0), Worked) ELSE 0 END AS Deducted\n"
             "FROM (SELECT HoursWorkedId, Type, TimeIn, TimeOut, Paid, Lunch, LunchMinutes,\n"
             "COALESCE(TotalTime, 0) AS Worked,\n"
             "CASE WHEN Type = 0 AND Completed IS NOT TRUE THEN 'no clock-out'\n"
             "WHEN Type = 0 AND (TotalTime IS NULL OR TotalTime < 0 OR TotalTime > 1440) AND "
             "TimeOut < TimeIn\n"
             "THEN 'clock-out before clock-in'\n"
             "WHEN Type = 0 AND (TotalTime IS NULL OR TotalTime < 0 OR TotalTime > 1440)\n"
             "THEN 'more than 24 hours'\n"
             "WHEN NeedsReview AND substr(TimeIn, 1, 10) <= (SELECT substr(MAX(ClosedThrough), 1, "
             "10) FROM ClosedPeriod)\n"
             "THEN 'in a closed period'\n"
             "WHEN NeedsReview THEN 'forwarded from a station while the server was away'\n"
             "END AS ReviewReason\n"
             "FROM HoursWorked) AS Marked) AS Deductions;\n") +
             standardReportsSql(Engine::SQLite),
         QStringLiteral(
             "ALTER TABLE HoursWorked ADD COLUMN LunchMinutes smallint;\n"
             "UPDATE HoursWorked SET LunchMinutes = (SELECT LunchDuration FROM UserInfo "
             "WHERE UserInfo.UserId = HoursWorked.UserId) WHERE Lunch = TRUE;\n"
             "CREATE VIEW PayHours AS\n"
             "SELECT HoursWorkedId, ReviewReason,\n"
             "CASE WHEN Type = 0 THEN TimeIn END AS ClockIn,\n"
             "CASE WHEN Type = 0 THEN TimeOut END AS ClockOut,\n"
             "Worked AS WorkedMinutes,\n"
             "Deducted AS LunchMinutes,\n"
             "CASE WHEN ReviewReason IS NOT NULL THEN 0 WHEN Paid THEN Worked - Deducted ELSE 0 "
             "END AS PaidMinutes,\n"
             "CASE WHEN ReviewReason IS NOT NULL OR Paid THEN 0 ELSE Worked - Deducted END AS "
             "UnpaidMinutes,\n"
             "CASE WHEN ReviewReason IS NOT NULL THEN Worked ELSE 0 END AS ReviewMinutes\n"
             "FROM (SELECT HoursWorkedId, Type, TimeIn, TimeOut, Paid, Worked, ReviewReason,\n"
             "CASE WHEN ReviewReason IS NULL AND Type = 0 AND Lunch\n"
             "THEN LEAST(GREATEST(COALESCE(LunchMinutes, 0), 0), Worked) ELSE 0 END AS Deducted\n"
             "FROM (SELECT HoursWorkedId, Type, TimeIn, TimeOut, Paid, Lunch, LunchMinutes,\n"
             "COALESCE(TotalTime, 0) AS Worked,\n"
             "CASE WHEN Type = 0 AND Completed IS NOT TRUE THEN 'no clock-out'\n"
             "WHEN Type = 0 AND (TotalTime IS NULL OR TotalTime < 0 OR TotalTime > 1440) AND "
             "TimeOut < TimeIn\n"
             "THEN 'clock-out before clock-in'\n"
             "WHEN Type = 0 AND (TotalTime IS NULL OR TotalTime < 0 OR TotalTime > 1440)\n"
             "THEN 'more than 24 hours'\n"
             "WHEN NeedsReview AND CAST(TimeIn AS date) <= (SELECT MAX(ClosedThrough) FROM "
             "ClosedPeriod)\n"
             "THEN 'in a closed period'\n"
             "WHEN NeedsReview THEN 'forwarded from a station while the server was away'\n"
             "END AS ReviewReason\n"
             "FROM HoursWorked) AS Marked) AS Deductions;\n"
             "DO $$ BEGIN IF EXISTS (SELECT FROM pg_roles WHERE rolname = "
             "'zelmora_station') THEN GRANT SELECT ON PayHours TO zelmora_station; END "
             "IF; IF EXISTS (SELECT FROM pg_roles WHERE rolname = 'zelmora_admin') THEN "
             "GRANT SELECT ON PayHours TO zelmora_admin; END IF; END $$;\n") +
             standardReportsSql(Engine::PostgreSQL),
         {}},
        // 7: each clock time's offset from UTC, so that worked minutes are real minutes across
        // daylight-saving changes; the site's time zone (this machine's, for a site that had
        // none); the tolerance of a station's clock and the offset each station last showed.
        {7,
         QStringLiteral("ALTER TABLE HoursWorked ADD COLUMN TimeInOffset INTEGER;\n"
                        "ALTER TABLE HoursWorked ADD COLUMN TimeOutOffset INTEGER;\n"
                        "ALTER TABLE Config ADD COLUMN SiteTimeZone TEXT;\n"
                        "ALTER TABLE Config ADD COLUMN ClockSkewMinutes INTEGER;\n"
                        "ALTER TABLE StationStatus ADD COLUMN ClockOffset INTEGER;\n"),
         QStringLiteral("ALTER TABLE HoursWorked ADD COLUMN TimeInOffset smallint;\n"
                        "ALTER TABLE HoursWorked ADD COLUMN TimeOutOffset smallint;\n"
                        "ALTER TABLE Config ADD COLUMN SiteTimeZone varchar(64);\n"
                        "ALTER TABLE Config ADD COLUMN ClockSkewMinutes integer;\n"
                        "ALTER TABLE StationStatus ADD COLUMN ClockOffset integer;\n"),
         {}},
        // 8: the thresholds of the review list and of overtime, and the overtime split of paid
        // minutes that the reports read. Seen marks of the review list are audit rows.
        {kReviewSchemaVersion,
         QStringLiteral(
             "ALTER TABLE Config ADD COLUMN OpenRecordHours INTEGER;\n"
             "ALTER TABLE Config ADD COLUMN OvertimeWeekMinutes INTEGER;\n"
             "ALTER TABLE Config ADD COLUMN OvertimeDayMinutes INTEGER;\n"
             "CREATE INDEX ix_hoursworked_review ON HoursWorked (TimeIn) WHERE NeedsReview = "
             "TRUE OR TotalTime IS NULL OR TotalTime < 0 OR TotalTime > 1440;\n"
             "CREATE INDEX ix_userschedule_week ON UserSchedule (StartDate);\n"
             "CREATE VIEW PayOvertime AS\n"
             "SELECT HoursWorkedId, WeekOf, PaidMinutes - DayOver - WeekOver AS RegularMinutes,\n"
             "DayOver + WeekOver AS OvertimeMinutes\n"
             "FROM (SELECT HoursWorkedId, WeekOf, PaidMinutes, DayOver,\n"
             "CASE WHEN WeekLimit IS NULL THEN 0\n"
             "ELSE MAX(WeekRegular - WeekLimit, 0) - MAX(WeekRegular - (Counted - DayOver) - "
             "WeekLimit, 0) END AS WeekOver\n"
             "FROM (SELECT HoursWorkedId, WeekOf, PaidMinutes, Counted, WeekLimit,\n"
             "CASE WHEN DayLimit IS NULL THEN 0\n"
             "ELSE MAX(DaySum - DayLimit, 0) - MAX(DaySum - Counted - DayLimit, 0) END AS "
             "DayOver,\n"
             "WeekSum - CASE WHEN DayLimit IS NULL THEN 0 ELSE MAX(DaySum - DayLimit, 0) + "
             "EarlierDaysOver END AS WeekRegular\n"
             "FROM (SELECT h.HoursWorkedId, p.PaidMinutes, date(h.TimeIn, '-6 days', 'weekday 0') "
             "AS WeekOf,\n"
             "CASE WHEN h.Type = 0 THEN p.PaidMinutes ELSE 0 END AS Counted,\n"
             "(SELECT MAX(OvertimeDayMinutes) FROM Config) AS DayLimit,\n"
             "(SELECT MAX(OvertimeWeekMinutes) FROM Config) AS WeekLimit,\n"
             "(SELECT COALESCE(SUM(e.PaidMinutes), 0) FROM HoursWorked d JOIN PayHours e ON "
             "e.HoursWorkedId = d.HoursWorkedId\n"
             " WHERE d.UserId = h.UserId AND d.Type = 0 AND d.TimeIn >= date(h.TimeIn) AND "
             "(d.TimeIn < h.TimeIn OR d.TimeIn = h.TimeIn AND d.HoursWorkedId <= h.HoursWorkedId)) "
             "AS DaySum,\n"
             "(SELECT COALESCE(SUM(e.PaidMinutes), 0) FROM HoursWorked d JOIN PayHours e ON "
             "e.HoursWorkedId = d.HoursWorkedId\n"
             " WHERE d.UserId = h.UserId AND d.Type = 0 AND d.TimeIn >= date(h.TimeIn, '-6 days', "
             "'weekday 0') AND (d.TimeIn < h.TimeIn OR d.TimeIn = h.TimeIn AND d.HoursWorkedId <= "
             "h.HoursWorkedId)) AS WeekSum,\n"
             "(SELECT COALESCE(SUM(MAX(t.Minutes - (SELECT MAX(OvertimeDayMinutes) FROM Config), "
             "0)), 0) FROM (SELECT SUM(e.PaidMinutes) AS Minutes FROM HoursWorked d JOIN PayHours "
             "e ON e.HoursWorkedId = d.HoursWorkedId\n"
             " WHERE d.UserId = h.UserId AND d.Type = 0 AND d.TimeIn >= date(h.TimeIn, '-6 days', "
             "'weekday 0') AND d.TimeIn < date(h.TimeIn) GROUP BY date(d.TimeIn)) AS t) AS "
             "EarlierDaysOver\n"
             "FROM HoursWorked h JOIN PayHours p ON p.HoursWorkedId = h.HoursWorkedId) AS Sums) AS "
             "Days) AS Split;\n") +
             toReviewReportSql() + standardReportsSql(Engine::SQLite),
         QStringLiteral(
             "ALTER TABLE Config ADD COLUMN OpenRecordHours smallint;\n"
             "ALTER TABLE Config ADD COLUMN OvertimeWeekMinutes integer;\n"
             "ALTER TABLE Config ADD COLUMN OvertimeDayMinutes smallint;\n"
             "CREATE INDEX ix_hoursworked_review ON HoursWorked (TimeIn) WHERE NeedsReview = "
             "TRUE OR TotalTime IS NULL OR TotalTime < 0 OR TotalTime > 1440;\n"
             "CREATE INDEX ix_userschedule_week ON UserSchedule (StartDate);\n"
             "CREATE VIEW PayOvertime AS\n"
             "SELECT HoursWorkedId, WeekOf, PaidMinutes - DayOver - WeekOver AS RegularMinutes,\n"
             "DayOver + WeekOver AS OvertimeMinutes\n"
             "FROM (SELECT HoursWorkedId, WeekOf, PaidMinutes, DayOver,\n"
             "CASE WHEN WeekLimit IS NULL THEN 0\n"
             "ELSE GREATEST(WeekRegular - WeekLimit, 0) - GREATEST(WeekRegular - (Counted - "
             "DayOver) - WeekLimit, 0) END AS WeekOver\n"
             "FROM (SELECT HoursWorkedId, WeekOf, PaidMinutes, Counted, WeekLimit,\n"
             "CASE WHEN DayLimit IS NULL THEN 0\n"
             "ELSE GREATEST(DaySum - DayLimit, 0) - GREATEST(DaySum - Counted - DayLimit, 0) END "
             "AS DayOver,\n"
             "WeekSum - CASE WHEN DayLimit IS NULL THEN 0 ELSE GREATEST(DaySum - DayLimit, 0) + "
             "EarlierDaysOver END AS WeekRegular\n"
             "FROM (SELECT h.HoursWorkedId, p.PaidMinutes, l.WeekOf,\n"
             "CASE WHEN h.Type = 0 THEN p.PaidMinutes ELSE 0 END AS Counted,\n"
             "l.DayLimit, l.WeekLimit, s.DaySum, s.WeekSum, x.EarlierDaysOver\n"
             "FROM HoursWorked h JOIN PayHours p ON p.HoursWorkedId = h.HoursWorkedId\n"
             "CROSS JOIN LATERAL (SELECT CAST(h.TimeIn AS date) AS DayOf,\n"
             "CAST(h.TimeIn AS date) - CAST(EXTRACT(DOW FROM h.TimeIn) AS integer) AS WeekOf,\n"
             "(SELECT MAX(OvertimeDayMinutes) FROM Config) AS DayLimit,\n"
             "(SELECT MAX(OvertimeWeekMinutes) FROM Config) AS WeekLimit) AS l\n"
             "CROSS JOIN LATERAL (SELECT COALESCE(SUM(CASE WHEN d.TimeIn >= l.DayOf THEN "
             "e.PaidMinutes END), 0) AS DaySum,\n"
             "COALESCE(SUM(e.PaidMinutes), 0) AS WeekSum\n"
             "FROM HoursWorked d JOIN PayHours e ON e.HoursWorkedId = d.HoursWorkedId\n"
             "WHERE d.UserId = h.UserId AND d.Type = 0 AND d.TimeIn >= l.WeekOf\n"
             "AND (d.TimeIn < h.TimeIn OR d.TimeIn = h.TimeIn AND d.HoursWorkedId <= "
             "h.HoursWorkedId)) AS s\n"
             "CROSS JOIN LATERAL (SELECT COALESCE(SUM(GREATEST(t.Minutes - l.DayLimit, 0)), 0) AS "
             "EarlierDaysOver\n"
             "FROM (SELECT SUM(e.PaidMinutes) AS Minutes FROM HoursWorked d JOIN PayHours e ON "
             "e.HoursWorkedId = d.HoursWorkedId\n"
             "WHERE d.UserId = h.UserId AND d.Type = 0 AND d.TimeIn >= l.WeekOf AND d.TimeIn < "
             "l.DayOf\n"
             "GROUP BY CAST(d.TimeIn AS date)) AS t) AS x) AS Sums) AS Days) AS Split;\n"
             "DO $$ BEGIN IF EXISTS (SELECT FROM pg_roles WHERE rolname = "
             "'zelmora_station') THEN GRANT SELECT ON PayOvertime TO zelmora_station; "
             "END IF; IF EXISTS (SELECT FROM pg_roles WHERE rolname = 'zelmora_admin') "
             "THEN GRANT SELECT ON PayOvertime TO zelmora_admin; END IF; END $$;\n") +
             toReviewReportSql() + standardReportsSql(Engine::PostgreSQL),
         {}},
    };
    // Step 8's PayOvertime gives each record the overtime it adds to running sums, ordered by
    // TimeIn, then HoursWorkedId. With a day limit of 480, records of 300 and 240 paid minutes
    // bring the day to 540: the second gets 60 over, 180 regular. Minutes over the day limit leave
    // the week's sum, so none counts twice. A Null limit gives no overtime. Weeks start on Sunday:
    // Wednesday 2024-03-13 less six days is the 7th, whose next Sunday is the 10th; PostgreSQL
    // subtracts the weekday number, 3, instead.
    return steps;
}

namespace {

// Finds the tables by the lines that begin with CREATE TABLE, the name quoted or not; the
// multiline option lets ^ match at each line. Names are put in lower case here and in
// tablesOfDatabase, because PostgreSQL folds unquoted names and the two sets could not be compared
// otherwise.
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

// Lists tables only, no views, which is why a step that creates just a view names nothing in
// addsTables. In PostgreSQL it looks at ordinary and partitioned tables of the current schema. A
// failed query sets ok to false and gives an empty set, so the caller must test ok before it
// trusts the absence of a table.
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

// Tests in an order where each check rests on the one before: the version table is there, it holds
// exactly one version, that version is known, and the tables it calls for exist. A return that
// sets only the reason leaves the verdict as SchemaCheck starts it. It only reads, so it can be
// called before anyone decides on an upgrade.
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
        // No table, no row and a Null version are told apart from a version of 0; a value that is
        // no number becomes 0 in toInt and is turned away by the range test further down.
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
    // Comes before the look at the tables, since this program cannot know which tables a later
    // schema has.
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
    // A database at version 4 need not have StationStatus, which step 5 adds, but must have
    // AuditLog from step 3. A step that creates a table without naming it in addsTables would make
    // older databases fail the test below.
    for (const SchemaStep& s : steps)
        if (s.version > c.version)
            for (const QString& t : s.addsTables)
                required.remove(t.toLower());
    // The set has no fixed order, so when several tables are missing the message names just one of
    // them. canonicalName gives back the spelling that was lost in lower case.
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

// Runs the steps above from, all or none: both engines can take back table changes within a
// transaction, and a failure returns before the commit. From version 5, an error in step 7
// therefore also leaves step 6 undone. The caller passes the version that inspectSchema read; a
// lower number would run steps again and fail on tables that already exist.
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
        // Each statement is executed by itself, so an error is tied to the version of the step
        // being run.
        for (const QString& stmt : splitStatements(script)) {
            if (!db.execute(stmt))
                return fail(QStringLiteral("Upgrading to schema version %1 failed: %2")
                                .arg(s.version)
                                .arg(db.lastErrorText()));
        }
        // What the statements alone cannot know, in the same transaction.
        if (s.version == kSiteTimeSchemaVersion && !siteTimeRows(db))
            return fail(QStringLiteral("Upgrading to schema version %1 failed: %2")
                            .arg(s.version)
                            .arg(db.lastErrorText()));
        // Set only after the whole step has succeeded, including the time zone rows that need
        // code.
        reached = s.version;
    }
    // With no step to run, the version is left alone and an empty transaction is committed. The
    // UPDATE needs no WHERE, as inspectSchema accepts only a SchemaInfo table with a single row.
    if (reached != from &&
        !db.execute(QStringLiteral("UPDATE SchemaInfo SET Version = ?"), {reached}))
        return fail(db.lastErrorText());
    // The commit itself can fail, and only its success makes the new version and the changed
    // tables visible together.
    if (!tx.commit())
        return fail(db.lastErrorText());
    return true;
}
