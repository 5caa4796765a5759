#pragma once

#include "Database.h"
#include "ReportDefinition.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

// The report builder's view of the definitions: the report list, the current report's six row
// sets, and every write the builder makes. Each write is one transaction; when the engine
// refuses it for another user's lock or change the user is told and offered Retry / Cancel, as
// the guarded writes do, and Cancel leaves everything as it was.

enum class DesignList
{
    Tables,
    Expressions,
    Variables,
    Criteria,
    GroupBy,
    OrderBy
};

// The tables a report may read, in the order offered; only those the open database has.
QStringList reportableTables(Database& db);
// A table name as it is written in query text: reserved words quoted ("Default").
QString sqlTableName(const QString& table);
// The table a stored name stands for ("\"Default\"" -> "Default").
QString plainTableName(const QString& stored);
// Table.Field for every field of the table, or the plain field names.
QStringList tableFieldNames(Database& db, const QString& storedTable, bool qualified);

class ReportDesign
{
public:
    ReportDesign(Database& db, QObject* owner);
    ~ReportDesign();

    Database& database() { return m_db; }

    // All Reports rows in the order they were created; no report is current afterwards.
    bool readReports();
    RecordSet* reports() { return m_reports.get(); }
    // Makes row `row` of the report list current (-1: none) and reads its six row sets.
    bool selectReport(int row);
    int reportId() const { return m_reportId; }
    ReportInfo currentReport() const;

    // The current report's rows of one list, in their order (null while no report is chosen).
    RecordSet* rows(DesignList list) const;
    QStringList texts(DesignList list) const; // the text each row shows in its list
    QVector<Criterion> criteria() const;

    // Why a report name and layout file name cannot be stored (empty when they can); the report
    // being renamed (excludeId) does not count as a duplicate.
    QString reportProblem(const QString& name, const QString& fileName, int excludeId) const;
    int addReport(const QString& name, const QString& fileName); // new id, 0 when not added
    bool renameReport(const QString& name, const QString& fileName);

    // Appends rows with these texts to a plain list (tables, expressions, groupings, orderings).
    bool addTexts(DesignList list, const QStringList& texts);
    // Adds a table, and the join criterion before it when given, together.
    bool addTable(const QString& table, const Criterion* join);
    bool addVariable(const QString& name, int type, const QString& defaultValue);
    bool addCriterion(const Criterion& c); // at the end, Order = count + 1
    // Removes row `row` of a list; removing a criterion renumbers the rest 1, 2, 3 ...
    bool removeRow(DesignList list, int row);
    bool removeAll(DesignList list);

private:
    bool guarded(bool deleting, const std::function<bool(Conflict&)>& writes);
    bool readRows();
    bool append(DesignList list, const QStringList& values);

    Database& m_db;
    QObject* m_owner;
    std::unique_ptr<RecordSet> m_reports;
    std::unique_ptr<RecordSet> m_rows[6];
    int m_reportId = 0;
};
