/*
 * Stores and loads report definitions, which are rows in Reports and its child tables, and turns
 * them into query text. The read functions fetch a report's lists, criteria and variables in a
 * fixed order. sBuildReportSQL and sBuildSelectionFormula then join the criteria through
 * sCriterionText, in SQL or in the formula dialect. Variable values live in a ReportVariables list
 * owned by the caller, and a prompter, when given, is asked about each one before its value is
 * written out. The builders report failure by an empty string plus the error text. Edits that
 * touch several rows run inside a WriteTransaction and commit last.
 */
#include "ReportDefinition.h"

#include "SelectionFormula.h"
#include "TypedInput.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

namespace {

// Maps one child table to its key column and its single text column, so that one reader and one
// inserter can serve four tables.
struct ListTable
{
    const char* table;
    const char* key;
    const char* text;
};

// The child tables whose rows are plain texts; the key gives the order of adding.
const ListTable kListTables[] = {
    {"TableList", "TableListId", "TableName"},
    {"ExpressionList", "ExpressionListId", "Expression"},
    {"GroupBy", "GroupById", "Expression"},
    {"OrderBy", "OrderById", "Expression"},
};

// Matches without regard to case and returns a pointer into the static array, so the caller never
// frees it. Names outside the array, Criteria and Variables among them, give nullptr.
const ListTable* listTable(const QString& name)
{
    for (const ListTable& t : kListTables)
        if (name.compare(QLatin1String(t.table), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Covers the four list tables plus Criteria and Variables. An empty result means the name is not a
// child table, which removeAllRows relies on to refuse it.
QString keyOf(const QString& table)
{
    if (const ListTable* t = listTable(table))
        return QLatin1String(t->key);
    if (table.compare(QLatin1String("Criteria"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("CriteriaId");
    if (table.compare(QLatin1String("Variables"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("VariableId");
    return {};
}

// Always returns false, so a caller can record the message and fail in one return statement. A
// null error pointer is allowed.
bool setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// A plain decimal numeral in the C locale, whatever the user's locale writes: the digits as
// typed, without leading or trailing zeros, never an exponent (which the formula reader
// refuses) and never rounded through a double.
bool numberLiteral(const QString& text, QString* out)
{
    // Both digit groups are optional so that "5." and ".5" are accepted; the check below then
    // turns away blank text, a lone sign and a lone point, which the pattern lets through.
    static const QRegularExpression re(QStringLiteral("^\\s*([-+]?)(\\d*)(?:\\.(\\d*))?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return false;
    // For " -007.50 " the whole part shrinks from "007" to "7" and the fraction from "50" to "5",
    // giving "-7.5". The loop keeps at least one digit, so "000" becomes "0", and ".5" gains a
    // zero to become "0.5".
    QString whole = m.captured(2);
    QString fraction = m.captured(3);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    QString n = fraction.isEmpty() ? whole : whole + QLatin1Char('.') + fraction;
    // The sign is compared after the zeros are trimmed, so "-0.00" comes out as "0" and not "-0".
    // A plus sign is dropped.
    if (m.captured(1) == QLatin1String("-") && n != QLatin1String("0"))
        n.prepend(QLatin1Char('-'));
    *out = n;
    return true;
}

// Writes a valid date as a constant for its target: Date(2024, 3, 5) for a formula, quoted text
// for SQLite, and DATE '2024-03-05' for other engines. Callers must check validity first, as
// sCriterionText does.
QString dateLiteral(const QDate& d, Dialect dialect, Engine engine)
{
    if (dialect == Dialect::Formula)
        return QStringLiteral("Date(%1, %2, %3) ").arg(d.year()).arg(d.month()).arg(d.day());
    if (engine == Engine::SQLite)
        return QLatin1Char('\'') + SelectionFormula::textDate(d) + QLatin1Char('\'');
    return QStringLiteral("DATE '") + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}

} // namespace

QString promptCancelledText()
{
    return QStringLiteral("The variable prompt was closed: the run is cancelled.");
}

// The position of each text is the condition code that conditionOperator takes, so the two lists
// must keep the same order: "Not =" at index 1 stands for " <> ".
QStringList conditionTexts()
{
    return {QStringLiteral("="),  QStringLiteral("Not ="), QStringLiteral("<"),
            QStringLiteral("<="), QStringLiteral(">"),     QStringLiteral(">=")};
}

QString conditionOperator(int code)
{
    static const char* ops[] = {" = ", " <> ", " < ", " <= ", " > ", " >= "};
    // Guards the array index. readCriteria uses -1 for a null Condition, which ends here and
    // yields no operator at all.
    if (code < 0 || code > 5)
        return {};
    return QLatin1String(ops[code]);
}

QStringList groupByTypeTexts()
{
    return {QStringLiteral("Fields"), QStringLiteral("Expressions")};
}

QStringList variableTypeTexts()
{
    return {QStringLiteral("Number"), QStringLiteral("Text"), QStringLiteral("Date")};
}

QDate parseVariableDate(const QString& text)
{
    // Stored and given month first whatever the locale, so a definition reads the same on every
    // machine and in zelctl's scripts.
    const std::optional<DateTime> d =
        parseTypedDate(text, QLocale(QLocale::English, QLocale::UnitedStates));
    return d ? d->date() : QDate();
}

// Returns the message to show, or an empty string when the value is acceptable. Only numbers and
// dates are checked; text and unknown types pass whatever they hold.
QString variableValueProblem(int type, const QString& text)
{
    QString unused;
    if (type == int(VarType::Number) && !numberLiteral(text, &unused))
        return QStringLiteral("Value must be a number");
    if (type == int(VarType::Date) && !parseVariableDate(text).isValid())
        return QStringLiteral("Value must be a valid date");
    return {};
}

bool acceptVariableValue(Database& db, int reportId, ReportVariable& variable, const QString& text)
{
    // The value in memory changes first and keeps the new text even if the update below fails.
    variable.value = text;
    // The first row of this report with this name, found by both values.
    const QVariant id = db.scalar(QStringLiteral("SELECT VariableId FROM Variables WHERE ReportId "
                                                 "= ? AND VarName = ? ORDER BY VariableId"),
                                  {reportId, variable.name});
    // A variable without a stored row is no failure: the value then simply holds for the caller's
    // list and is not saved.
    if (!id.isValid())
        return true;
    // Updating by key touches one row only, so another variable of the same report with the same
    // name keeps its default.
    return db.execute(QStringLiteral("UPDATE Variables SET DefaultValue = ? WHERE VariableId = ?"),
                      {text, id});
}

// Returns false both when the query fails and when no such report exists, and leaves *out
// untouched in either case.
bool readReport(Database& db, int reportId, ReportInfo* out)
{
    Database::Rows q;
    if (!db.query(q,
                  QStringLiteral("SELECT ReportId, ReportName, FileName FROM Reports WHERE "
                                 "ReportId = ?"),
                  {reportId}) ||
        !q.next())
        return false;
    out->reportId = q.value(0).toInt();
    out->reportName = q.value(1).toString();
    out->fileName = q.value(2).toString();
    return true;
}

QVector<ReportInfo> readReports(Database& db)
{
    QVector<ReportInfo> out;
    Database::Rows q;
    if (!db.query(q, QStringLiteral("SELECT ReportId, ReportName, FileName FROM Reports ORDER BY "
                                    "ReportName, ReportId")))
        return out;
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

// An unknown table, a failed query and a report without rows all give the same empty list.
QStringList readReportList(Database& db, int reportId, const QString& table)
{
    QStringList out;
    const ListTable* t = listTable(table);
    if (!t)
        return out;
    Database::Rows q;
    // Identifiers cannot be bound as parameters, so they are spliced in, but from the static array
    // and not from the argument. Only the report id is a bound value.
    if (!db.query(q,
                  QStringLiteral("SELECT %1 FROM %2 WHERE ReportId = ? ORDER BY %3")
                      .arg(QLatin1String(t->text), QLatin1String(t->table), QLatin1String(t->key)),
                  {reportId}))
        return out;
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

QVector<Criterion> readCriteria(Database& db, int reportId)
{
    QVector<Criterion> out;
    Database::Rows q;
    if (!db.query(q,
                  QStringLiteral("SELECT LeftExpression, Condition, IsVariable, RightExpression, "
                                 "\"Order\", AndCriteria FROM Criteria WHERE ReportId = ? ORDER "
                                 "BY \"Order\", CriteriaId"),
                  {reportId}))
        return out;
    while (q.next()) {
        Criterion c;
        c.leftExpression = q.value(0).toString();
        // Null is kept apart from 0, because 0 is a real code meaning "=".
        c.condition = q.value(1).isNull() ? -1 : q.value(1).toInt();
        c.isVariable = q.value(2).toBool();
        c.rightExpression = q.value(3).toString();
        c.order = q.value(4).toInt();
        c.andCriteria = q.value(5).toBool();
        out.append(c);
    }
    return out;
}

ReportVariables LoadReportVariables(Database& db, int reportId)
{
    ReportVariables out;
    Database::Rows q;
    if (!db.query(q,
                  QStringLiteral("SELECT VarName, VarType, DefaultValue FROM Variables WHERE "
                                 "ReportId = ? ORDER BY VariableId"),
                  {reportId}))
        return out;
    // A null type becomes -1, which matches none of the VarType cases when the criterion text is
    // built.
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).isNull() ? -1 : q.value(1).toInt(),
                    q.value(2).toString()});
    return out;
}

// Builds one comparison, left side, operator and right side, without any connective. Success
// leaves error alone, so callers detect failure by the error text being set.
QString sCriterionText(Database& db, int reportId, const Criterion& c, ReportVariables& variables,
                       Dialect dialect, VariablePrompter* prompter, QString* error)
{
    QString out = dialect == Dialect::Formula
                      ? QLatin1Char('{') + c.leftExpression + QLatin1Char('}')
                      : c.leftExpression;
    out += conditionOperator(c.condition);
    // A fixed right side goes in exactly as stored, so it must already carry any quotes it needs.
    if (!c.isVariable)
        return out + c.rightExpression;
    ReportVariable* v = nullptr;
    for (ReportVariable& candidate : variables)
        if (candidate.name == c.rightExpression) {
            // Points into the caller's list instead of copying, and the first of several equal
            // names wins. The name comparison is case-sensitive.
            v = &candidate;
            break;
        }
    if (!v)
        return out;
    // Runs before the switch because the value is read from the entry only afterwards. A variable
    // used in two criteria is prompted for twice.
    if (prompter && !prompter->prompt(db, reportId, *v)) {
        setError(error, promptCancelledText());
        return {};
    }
    switch (v->type) {
    case int(VarType::Number): {
        QString n;
        if (!numberLiteral(v->value, &n)) {
            setError(
                error,
                QStringLiteral("The value \"%1\" of %2 is not a number.").arg(v->value, v->name));
            return {};
        }
        return out + n;
    }
    case int(VarType::Text):
        // Doubling the quotes keeps the value inside its literal: O'Brien becomes 'O''Brien'.
        return out + QLatin1Char('\'') +
               QString(v->value).replace(QLatin1Char('\''), QStringLiteral("''")) +
               QLatin1Char('\'');
    case int(VarType::Date): {
        const QDate d = parseVariableDate(v->value);
        if (!d.isValid()) {
            setError(error, QStringLiteral("The value \"%1\" of %2 is not a valid date.")
                                .arg(v->value, v->name));
            return {};
        }
        // In SQLite the date is compared as text, so the left side is rebuilt through
        // textDateOperand and replaces the plain expression assembled above.
        if (dialect == Dialect::Sql && db.engine() == Engine::SQLite)
            out = SelectionFormula::textDateOperand(c.leftExpression) +
                  conditionOperator(c.condition);
        return out + dateLiteral(d, dialect, db.engine());
    }
    default:
        return out;
    }
}

namespace {
// Joins criteria as their connectives say; an empty result with error set is a failure.
bool joinCriteria(Database& db, int reportId, const QVector<Criterion>& criteria,
                  ReportVariables& variables, Dialect dialect, VariablePrompter* prompter,
                  QString* out, QString* error)
{
    bool first = true;
    for (const Criterion& c : criteria) {
        QString why;
        const QString text = sCriterionText(db, reportId, c, variables, dialect, prompter, &why);
        if (!why.isEmpty())
            return setError(error, why);
        // A criterion's connective ties it to the one before it, so the first one's is ignored. No
        // brackets are added: a, then Or b, then And c gives "a Or b And c", which SQL reads with
        // And binding tighter.
        if (!first)
            *out += c.andCriteria ? QStringLiteral(" And ") : QStringLiteral(" Or ");
        *out += text;
        first = false;
    }
    return true;
}
} // namespace

QString sBuildReportSQL(Database& db, int reportId, ReportVariables& variables,
                        VariablePrompter* prompter, QString* error)
{
    QString sql =
        QStringLiteral("Select ") +
        readReportList(db, reportId, QStringLiteral("ExpressionList")).join(QStringLiteral(", ")) +
        QStringLiteral(" From ") +
        readReportList(db, reportId, QStringLiteral("TableList")).join(QStringLiteral(", "));
    const QVector<Criterion> criteria = readCriteria(db, reportId);
    // Without criteria the Where keyword must be left out altogether; Group By and Order By are
    // treated the same way below.
    if (!criteria.isEmpty()) {
        QString where;
        if (!joinCriteria(db, reportId, criteria, variables, Dialect::Sql, prompter, &where, error))
            return {};
        sql += QStringLiteral(" Where ") + where;
    }
    const QStringList groups = readReportList(db, reportId, QStringLiteral("GroupBy"));
    if (!groups.isEmpty())
        sql += QStringLiteral(" Group By ") + groups.join(QStringLiteral(", "));
    const QStringList orders = readReportList(db, reportId, QStringLiteral("OrderBy"));
    if (!orders.isEmpty())
        sql += QStringLiteral(" Order By ") + orders.join(QStringLiteral(", "));
    return sql;
}

QString sBuildSelectionFormula(Database& db, int reportId, ReportVariables& variables,
                               VariablePrompter* prompter, QString* error)
{
    QVector<Criterion> criteria = readCriteria(db, reportId);
    // Fixed criteria are dropped before joining, not during it, so that the first one kept loses
    // its connective. With a fixed criterion followed by Or and a variable one, the formula holds
    // just the variable comparison, with no leading "Or".
    criteria.removeIf([](const Criterion& c) { return !c.isVariable; });
    QString out;
    if (!joinCriteria(db, reportId, criteria, variables, Dialect::Formula, prompter, &out, error))
        return {};
    return out;
}

int addReport(Database& db, const QString& name, const QString& fileName)
{
    // The key this insert was given: the largest key may be another session's new report.
    return db
        .scalar(QStringLiteral("INSERT INTO Reports (ReportName, FileName) VALUES (?, ?) "
                               "RETURNING ReportId"),
                {name, fileName})
        .toInt();
}

// Accepts just the four list tables and returns false for others. The key column is not supplied,
// and since readReportList sorts by it, it decides where the new row appears.
bool addListRow(Database& db, int reportId, const QString& table, const QString& text)
{
    const ListTable* t = listTable(table);
    if (!t)
        return false;
    return db.execute(QStringLiteral("INSERT INTO %1 (ReportId, %2) VALUES (?, ?)")
                          .arg(QLatin1String(t->table), QLatin1String(t->text)),
                      {reportId, text});
}

bool addVariable(Database& db, int reportId, const QString& name, int type,
                 const QString& defaultValue)
{
    return db.execute(QStringLiteral("INSERT INTO Variables (ReportId, VarName, VarType, "
                                     "DefaultValue) VALUES (?, ?, ?, ?)"),
                      {reportId, name, type, defaultValue});
}

bool addCriterion(Database& db, int reportId, const Criterion& c)
{
    // Opened before the count so that counting and inserting belong to one transaction.
    WriteTransaction t(db);
    if (!t.ok())
        return false;
    const int n =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM Criteria WHERE ReportId = ?"), {reportId})
            .toInt();
    // The new position is the count plus one, which is free as long as the existing criteria are
    // numbered 1 to n; removeCriterion restores that numbering after each delete. The commit is
    // reached only if the insert succeeded.
    return db.execute(QStringLiteral("INSERT INTO Criteria (ReportId, LeftExpression, Condition, "
                                     "IsVariable, RightExpression, \"Order\", AndCriteria) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {reportId, c.leftExpression, c.condition, c.isVariable, c.rightExpression,
                       n + 1, c.andCriteria}) &&
           t.commit();
}

// Closes gaps by rewriting positions from 1: 1, 3, 4 becomes 1, 2, 3, and equal positions are
// settled by CriteriaId. It opens no transaction itself, so a failure midway leaves earlier
// updates to the caller's transaction.
bool renumberCriteria(Database& db, int reportId)
{
    Database::Rows q;
    if (!db.query(q,
                  QStringLiteral("SELECT CriteriaId FROM Criteria WHERE ReportId = ? ORDER BY "
                                 "\"Order\", CriteriaId"),
                  {reportId}))
        return false;
    QVariantList ids;
    while (q.next())
        ids.append(q.value(0));
    // The keys are collected and the query finished before any update, so no read is still open on
    // the table being changed.
    q.finish();
    for (int i = 0; i < ids.size(); ++i)
        if (!db.execute(QStringLiteral("UPDATE Criteria SET \"Order\" = ? WHERE CriteriaId = ?"),
                        {i + 1, ids.at(i)}))
            return false;
    return true;
}

// Deletes by position, not by key, so the position must be current; after a removal the later
// criteria move down by one.
bool removeCriterion(Database& db, int reportId, int order)
{
    WriteTransaction t(db);
    if (!t.ok() || !db.execute(QStringLiteral("DELETE FROM Criteria WHERE ReportId = ? AND "
                                              "\"Order\" = ?"),
                               {reportId, order}))
        return false;
    return renumberCriteria(db, reportId) && t.commit();
}

bool removeAllRows(Database& db, int reportId, const QString& table)
{
    const QString key = keyOf(table);
    // The table name is spliced into the statement, so only names keyOf knows may pass. Reports is
    // not among them and is refused.
    if (key.isEmpty())
        return false;
    return db.execute(QStringLiteral("DELETE FROM %1 WHERE ReportId = ?").arg(table), {reportId});
}

bool deleteReportRows(Database& db, int reportId, QString* error)
{
    WriteTransaction t(db);
    if (!t.ok())
        return setError(error, db.lastErrorText());
    // Each table holding a ReportId is cleared explicitly, and the single commit comes after the
    // last one.
    for (const char* table : {"Reports", "TableList", "ExpressionList", "Variables", "Criteria",
                              "OrderBy", "GroupBy"}) {
        if (!db.execute(
                QStringLiteral("DELETE FROM %1 WHERE ReportId = ?").arg(QLatin1String(table)),
                {reportId}))
            return setError(error, db.lastErrorText());
    }
    // The error text is read while the transaction object still exists, since the return value is
    // evaluated before its destructor runs.
    if (!t.commit())
        return setError(error, db.lastErrorText());
    return true;
}
