#pragma once

#include "DateTime.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <optional>

class Database;

// The audit log: one row for every insert, update and delete of a clock record, an employee, a
// schedule or the configuration, written through the connection and transaction of the change so
// that a change that does not happen leaves no row.
namespace audit {

enum class Program
{
    Station,
    Administration,
    CardReader,
    Zelctl,
};
QString programName(Program p);

// Who writes an audit row: the account the process runs as, and this machine.
QString osUser();
QString machineName();

// The program this process is; set once at start.
void setProgram(Program p);
Program program();

// Off only for measuring what the log costs.
void setEnabled(bool on);
bool enabled();

// While one lives, the audit rows written carry this program (a card reader download inside the
// administration program).
class ProgramScope
{
public:
    explicit ProgramScope(Program p);
    ~ProgramScope();
    ProgramScope(const ProgramScope&) = delete;
    ProgramScope& operator=(const ProgramScope&) = delete;

private:
    Program m_before;
};

// While one lives, the audit rows written carry the reason the user gave for the correction.
class ReasonScope
{
public:
    explicit ReasonScope(const QString& reason);
    ~ReasonScope();
    ReasonScope(const ReasonScope&) = delete;
    ReasonScope& operator=(const ReasonScope&) = delete;

private:
    QString m_before;
};
QString currentReason();

// The tables whose changes are logged.
bool isAudited(const QString& table);

struct Change
{
    QString table;
    QString key;
    QString action; // "insert", "update", "delete" or "renumber" (a new key, nothing else)
    QVariantMap before;
    QVariantMap after;
};

// The changed columns as compact JSON: {"Column":[old,new],...}. A password column shows only
// that it changed. Empty when nothing changed.
QString changesText(const QVariantMap& before, const QVariantMap& after);

// Writes the audit row of a change; an update that changes nothing writes none. False with the
// database's error when the row could not be written: the caller then rolls its change back.
bool record(Database& db, const Change& c);
// The same for many changes at once, a few hundred rows to a statement (a download of thousands
// of records); updates that change nothing write none.
bool recordAll(Database& db, const QVector<Change>& changes);
// How many rows one INSERT of many rows carries: a server is spared its round trips, while
// SQLite's driver looks up each bound value among all of a statement's, so few there.
int rowsPerInsert(const Database& db);
// "(?, ?), (?, ?)": the VALUES of such an INSERT, rows of columns placeholders.
QString valuesPlaceholders(int columns, int rows);

// Writes one "renumber" row for every row of the table whose column is about to be rewritten,
// before the rewrite runs, in the caller's transaction. keyExpr gives each row's key as it will
// be and newExpr the column's new value, both SQL over the row's present columns; their `?` are
// filled from keyBinds and newBinds. The changes show the column's old and new value. Rows whose
// column is empty are not rewritten and get none.
bool recordRenumbering(Database& db, const QString& table, const QString& column,
                       const QString& keyExpr, const QVariantList& keyBinds, const QString& newExpr,
                       const QVariantList& newBinds);

// Runs a write of a table of one row (Config, "Default") and audits what it changed, in one
// transaction. False with the database's error when either fails: nothing is then written.
bool writeSingleRow(Database& db, const QString& table, const QString& sql,
                    const QVariantList& binds = {});

// One row of a record's history, newest last.
struct Entry
{
    QString moment;
    QString program;
    QString machine;
    QString osUser;
    QString action;
    QString changes;
    QString reason;
};
QVector<Entry> history(Database& db, const QString& table, const QString& key);

} // namespace audit

// Closed pay periods: clock records whose TimeIn falls on or before the closing date are neither
// added, changed nor removed, except by the station's clock-out.
namespace periods {

// The last closed day, or nothing when no period is closed.
std::optional<QDate> closedThrough(Database& db);
// True when a TimeIn ("YYYY-MM-DD HH:MM:SS" or a date-time value) lies in a closed period.
bool isClosed(const std::optional<QDate>& through, const QVariant& timeIn);
// The refusal for a write into a closed period.
QString refusalText(const QDate& through);
// Closes every period up to and including the day. False with a message when the day is in the
// future or before the periods already closed.
bool close(Database& db, const QDate& through, QString* error);
// Opens the periods after the day again (an invalid day opens them all); the reason goes into
// the audit row.
bool reopen(Database& db, const QDate& through, const QString& reason, QString* error);

} // namespace periods
