#pragma once

#include "SchemaText.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

class Database;

// The schema version this program writes. A database records its own in SchemaInfo.Version.
constexpr int kSchemaVersion = 8;
// The step that brought the audit log, closed pay periods and clock-outs to review.
constexpr int kAuditSchemaVersion = 3;
// The step that brought whole reader prints and their reader type.
constexpr int kReaderPrintSchemaVersion = 4;
// The step that brought station punch IDs and the stations' queue status.
constexpr int kPunchIdSchemaVersion = 5;
// The step that brought the lunch minutes kept with each lunch mark and the rule of pay.
constexpr int kLunchSchemaVersion = 6;
// The step that brought each clock time's UTC offset, the site's time zone and the stations'
// clock offsets.
constexpr int kSiteTimeSchemaVersion = 7;
// The step that brought the review list's and overtime's thresholds and the overtime split.
constexpr int kReviewSchemaVersion = 8;

// One step of the schema's history: the statements that bring a database from the version
// before to this one, for each engine, and the tables the step creates. The schema files
// always create the newest version; a step only mends older databases.
struct SchemaStep
{
    int version = 0;
    QString sqlite;
    QString postgresql;
    QStringList addsTables;
};

// Every step after the first version, in order. A change of the schema appends a step here,
// edits both schema files the same way and raises kSchemaVersion.
const QVector<SchemaStep>& schemaSteps();

// What an open connection's schema says about the database, found by reading only.
struct SchemaCheck
{
    enum class Verdict
    {
        Current, // ours, at kSchemaVersion
        Older,   // ours, needs the steps after version
        Newer,   // written by a newer program: refused
        Foreign, // no SchemaInfo version, or tables of ours missing
    };
    Verdict verdict = Verdict::Foreign;
    int version = 0;
    QString reason; // for Newer and Foreign, a sentence for the user
};
SchemaCheck inspectSchema(QSqlDatabase& db, Engine engine,
                          const QVector<SchemaStep>& steps = schemaSteps(),
                          int known = kSchemaVersion);

// Runs the steps after version `from` and records the last step's version, all in one
// transaction: an error leaves the database as it was.
bool migrateSchema(Database& db, int from, const QVector<SchemaStep>& steps = schemaSteps(),
                   QString* error = nullptr);
