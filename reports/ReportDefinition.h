#pragma once

#include "Database.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The stored report definitions: seven tables keyed by ReportId, and the text generated from
// them in the engine's SQL dialect and in the report engine's selection formula dialect.

enum class VarType
{
    Number = 0,
    Text = 1,
    Date = 2
};

enum class Dialect
{
    Sql,
    Formula
};

// The fixed vocabularies; the index is the stored code.
QStringList conditionTexts();        // "=", "Not =", "<", "<=", ">", ">="
QString conditionOperator(int code); // " = ", " <> ", ...; empty outside 0..5
QStringList groupByTypeTexts();      // "Fields", "Expressions"
QStringList variableTypeTexts();     // "Number", "Text", "Date"

struct ReportVariable
{
    QString name;
    int type = 0;
    QString value;
};
using ReportVariables = QVector<ReportVariable>;

struct Criterion
{
    QString leftExpression;
    int condition = 0;
    bool isVariable = false;
    QString rightExpression;
    int order = 0;
    bool andCriteria = true;
};

struct ReportInfo
{
    int reportId = 0;
    QString reportName;
    QString fileName;
};

// Asks the user for a variable's value while text is generated. The real one is the variable
// prompt window; tests answer from a script. A prompter that accepts a value stores it through
// acceptVariableValue and answers true; one that is dismissed (Escape, the close box) leaves the
// entry as it was and answers false, which cancels the whole run.
class VariablePrompter
{
public:
    virtual ~VariablePrompter() = default;
    virtual bool prompt(Database& db, int reportId, ReportVariable& variable) = 0;
};
// The error text of text generation that a dismissed prompt cancelled: nothing is run or shown.
QString promptCancelledText();

// Why a typed value does not suit a variable's type; empty when it does.
QString variableValueProblem(int type, const QString& text);
// Parses the formats the prompt accepts: ISO (1996-01-02) and month/day/year (1/2/1996, 1/2/96),
// by the one typed-date rule read month first (see parseTypedDate).
QDate parseVariableDate(const QString& text);
// Takes a checked value: the entry's value and the stored DefaultValue become the text.
bool acceptVariableValue(Database& db, int reportId, ReportVariable& variable, const QString& text);

// Report rows and their parts, read in the order they were added (Criteria by Order).
bool readReport(Database& db, int reportId, ReportInfo* out);
QVector<ReportInfo> readReports(Database& db); // ordered by ReportName
QStringList readReportList(Database& db, int reportId, const QString& table);
QVector<Criterion> readCriteria(Database& db, int reportId);

ReportVariables LoadReportVariables(Database& db, int reportId);

// Text of one criterion; a variable criterion asks through the prompter (when given) first.
// generated literals follow the open engine (engine) in the SQL dialect.
QString sCriterionText(Database& db, int reportId, const Criterion& c, ReportVariables& variables,
                       Dialect dialect, VariablePrompter* prompter, QString* error = nullptr);
// The whole statement of the report; an error (a number that is not one) leaves it empty.
QString sBuildReportSQL(Database& db, int reportId, ReportVariables& variables,
                        VariablePrompter* prompter, QString* error = nullptr);
// The selection formula: the variable criteria only, joined by their connectives.
QString sBuildSelectionFormula(Database& db, int reportId, ReportVariables& variables,
                               VariablePrompter* prompter, QString* error = nullptr);

// Row operations of the builder, each on one report.
int addReport(Database& db, const QString& name, const QString& fileName); // new id or 0
bool addListRow(Database& db, int reportId, const QString& table, const QString& text);
bool addVariable(Database& db, int reportId, const QString& name, int type,
                 const QString& defaultValue);
bool addCriterion(Database& db, int reportId, const Criterion& c); // Order = count + 1
bool removeCriterion(Database& db, int reportId, int order);       // renumbers the rest
// Numbers a report's criteria 1, 2, 3 ... in their present order (inside the caller's transaction).
bool renumberCriteria(Database& db, int reportId);
bool removeAllRows(Database& db, int reportId, const QString& table);

// Removes the report and its rows from all seven tables in one transaction; on a failure
// everything stays and error says why.
bool deleteReportRows(Database& db, int reportId, QString* error = nullptr);
