/*
 * Holds the builder's working state for one report: the report list in m_reports, the current id,
 * and one record set per definition table in m_rows. readReports has to fill the list before
 * selectReport can make a row current, and that in turn loads the six sets that texts, criteria
 * and removeRow read from. The writes are lambdas handed to guarded, which runs them in a
 * transaction, offers a retry when they fail and re-reads the six sets afterwards. Table and
 * column names come from the constant kLists table, while ids and user text travel as bound values
 * or as arguments to the definition functions.
 */
#include "ReportDesign.h"

#include "GuardedWrites.h"
#include "MessagePrompter.h"
#include "ReportLayout.h"

namespace {

// Column and table names for one list, spliced directly into query text because identifiers cannot
// be bound. They must therefore stay constants and never carry user input.
struct ListInfo
{
    const char* table;
    const char* key;
    const char* text;
    // A complete ORDER BY list, not just one name: Criteria sorts by its quoted Order column and
    // then by CriteriaId, so rows with equal Order still come back in a fixed sequence.
    const char* order;
};

// Indexed by DesignList.
const ListInfo kLists[] = {
    {"TableList", "TableListId", "TableName", "TableListId"},
    {"ExpressionList", "ExpressionListId", "Expression", "ExpressionListId"},
    {"Variables", "VariableId", "VarName", "VariableId"},
    {"Criteria", "CriteriaId", "LeftExpression", "\"Order\", CriteriaId"},
    {"GroupBy", "GroupById", "Expression", "GroupById"},
    {"OrderBy", "OrderById", "Expression", "OrderById"},
};

// The enum value is used directly as the index, so kLists must keep the sequence of DesignList.
// m_rows is indexed the same way; a new list needs an entry in both and a larger count in
// readRows.
const ListInfo& info(DesignList list)
{
    return kLists[int(list)];
}

// Names that are reserved words in the query text and must be quoted there.
bool isReserved(const QString& table)
{
    return table.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0;
}

// Key for comparing names: "Payroll " and "payroll" give the same text and so count as duplicates.
QString sameText(const QString& a)
{
    return a.trimmed().toLower();
}

} // namespace

// Compares in lower case but returns the spelling of the offered array, so callers get the same
// names on each engine.
QStringList reportableTables(Database& db)
{
    static const char* const offered[] = {
        "UserInfo",   "Template",      "FingerType",      "HoursWorked",    "HoursMissed",
        "MissedType", "SecurityNames", "SecurityFeature", "SecurityReport", "Reports",
        "Zones",      "Config",        "Default",         "AuditLog"};
    // PostgreSQL names its unquoted tables in lower case.
    QStringList existing;
    for (const QString& t : db.tableNames())
        existing.append(t.toLower());
    QStringList out;
    for (const char* t : offered)
        if (existing.contains(QString::fromLatin1(t).toLower()))
            out.append(QLatin1String(t));
    return out;
}

QString sqlTableName(const QString& table)
{
    return isReserved(table) ? Database::quoted(table) : table;
}

// Strips one enclosing pair of quotes. The length test keeps a lone quote character, which both
// starts and ends with a quote, from being treated as a pair.
QString plainTableName(const QString& stored)
{
    QString t = stored;
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        t = t.mid(1, t.size() - 2);
    return t;
}

// The table must match an offered name exactly, letter case included, before its name reaches the
// engine; otherwise the list is empty.
QStringList tableFieldNames(Database& db, const QString& storedTable, bool qualified)
{
    QStringList out;
    const QString plain = plainTableName(storedTable);
    // Field names come from the engine's own list, never from the user.
    if (!reportableTables(db).contains(plain))
        return out;
    for (const QString& f : db.fieldNames(sqlTableName(plain)))
        out.append(qualified ? sqlTableName(plain) + QLatin1Char('.') + f : f);
    return out;
}

ReportDesign::ReportDesign(Database& db, QObject* owner) : m_db(db), m_owner(owner)
{
}

ReportDesign::~ReportDesign() = default;

// Drops the current report and its row sets first, so rows of a report chosen from the old list
// cannot outlive that list.
bool ReportDesign::readReports()
{
    m_reportId = 0;
    for (auto& rs : m_rows)
        rs.reset();
    m_reports = m_db.openSet(
        QStringLiteral("SELECT ReportId, ReportName, FileName FROM Reports ORDER BY ReportId"));
    return m_reports != nullptr;
}

// Clears the selection before moving, so a row that does not exist leaves no report current. A
// negative row is a deliberate deselection and counts as success; a row that cannot be reached, or
// a list that was not read, gives false.
bool ReportDesign::selectReport(int row)
{
    m_reportId = 0;
    for (auto& rs : m_rows)
        rs.reset();
    if (!m_reports || !m_reports->setPosition(row))
        return row < 0;
    m_reportId = m_reports->field(QStringLiteral("ReportId")).toInt();
    return readRows();
}

// Returns a ReportInfo with id 0 when nothing is selected; renameReport relies on that to refuse.
ReportInfo ReportDesign::currentReport() const
{
    ReportInfo r;
    if (m_reportId > 0 && m_reports && m_reports->hasRow()) {
        r.reportId = m_reportId;
        r.reportName = m_reports->text(QStringLiteral("ReportName"));
        r.fileName = m_reports->text(QStringLiteral("FileName"));
    }
    return r;
}

// Goes on after a set fails to open, so the other lists still show their rows; the failed one
// stays null, and the result is false.
bool ReportDesign::readRows()
{
    bool ok = true;
    for (int i = 0; i < 6; ++i) {
        const ListInfo& l = kLists[i];
        m_rows[i] = m_db.openSet(QStringLiteral("SELECT * FROM %1 WHERE ReportId = ? ORDER BY %2")
                                     .arg(QLatin1String(l.table), QLatin1String(l.order)),
                                 {m_reportId});
        ok = ok && m_rows[i];
    }
    return ok;
}

RecordSet* ReportDesign::rows(DesignList list) const
{
    return m_rows[int(list)].get();
}

QStringList ReportDesign::texts(DesignList list) const
{
    QStringList out;
    if (list == DesignList::Criteria) {
        const QVector<Criterion> cs = criteria();
        const QStringList conditions = conditionTexts();
        for (int i = 0; i < cs.size(); ++i) {
            const Criterion& c = cs.at(i);
            QString t = c.leftExpression + QLatin1Char(' ') + conditions.value(c.condition) +
                        QLatin1Char(' ') + c.rightExpression;
            // The connective is stored on the later criterion but shown at the end of the earlier
            // line. With A = 1 followed by B < 2 whose andCriteria is false, the lines read "A = 1
            // OR" and "B < 2".
            if (i + 1 < cs.size())
                t += cs.at(i + 1).andCriteria ? QStringLiteral(" AND") : QStringLiteral(" OR");
            out.append(t);
        }
        return out;
    }
    if (RecordSet* rs = rows(list))
        for (int r = 0; r < rs->count(); ++r)
            out.append(rs->value(r, QLatin1String(info(list).text)).toString());
    return out;
}

QVector<Criterion> ReportDesign::criteria() const
{
    QVector<Criterion> out;
    RecordSet* rs = rows(DesignList::Criteria);
    if (!rs)
        return out;
    for (int r = 0; r < rs->count(); ++r) {
        Criterion c;
        c.leftExpression = rs->value(r, QStringLiteral("LeftExpression")).toString();
        const QVariant cond = rs->value(r, QStringLiteral("Condition"));
        // A null would convert to 0, which is the code for "=". The -1 lies outside the
        // vocabulary, so texts shows no operator for it.
        c.condition = cond.isNull() ? -1 : cond.toInt();
        c.isVariable = rs->value(r, QStringLiteral("IsVariable")).toBool();
        c.rightExpression = rs->value(r, QStringLiteral("RightExpression")).toString();
        c.order = rs->value(r, QStringLiteral("Order")).toInt();
        c.andCriteria = rs->value(r, QStringLiteral("AndCriteria")).toBool();
        out.append(c);
    }
    return out;
}

// Runs writes until they commit or the user gives up. Since Retry calls the lambda again from its
// start, it must be repeatable and leave nothing behind from a failed attempt that matters. Only
// the six row sets are re-read here, not the report list.
bool ReportDesign::guarded(bool deleting, const std::function<bool(Conflict&)>& writes)
{
    for (;;) {
        Conflict c = Conflict::None;
        {
            // The inner scope ends the transaction object before the question appears, so it is
            // not held open while the user decides. Commit is reached only when the writes
            // returned true.
            WriteTransaction t(m_db);
            if (t.ok() && writes(c) && t.commit())
                break;
        }
        // A conflict named by the writes themselves wins; otherwise the engine's last one chooses
        // the message.
        if (c == Conflict::None)
            c = m_db.lastConflict();
        if (askUser(guardedMessage(c, deleting), QStringLiteral("Error!"), kRetryCancel, m_owner) !=
            kAnswerFirst) {
            // The sets show what the engine kept, whatever part of the action failed.
            if (m_reportId > 0)
                readRows();
            return false;
        }
    }
    if (m_reportId > 0)
        readRows();
    return true;
}

// Checks run from cheap to costly: empty names, then folder parts, then the stored reports. The
// first problem found is returned, and a list that cannot be read counts as a problem too.
QString ReportDesign::reportProblem(const QString& name, const QString& fileName,
                                    int excludeId) const
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("Please enter a report name.");
    if (fileName.trimmed().isEmpty())
        return QStringLiteral("Please enter the report layout file name.");
    if (!isPlainLayoutName(fileName))
        return QStringLiteral("The report layout file name may not name a folder: leave out "
                              "\"/\", \"\\\" and \"..\".  Layouts lie in the report folder.");
    Database::Rows q;
    if (!m_db.query(q, QStringLiteral("SELECT ReportId, ReportName, FileName FROM Reports")))
        return QStringLiteral("The report list cannot be read: %1").arg(m_db.lastErrorText());
    while (q.next()) {
        if (q.value(0).toInt() == excludeId)
            continue;
        if (sameText(q.value(1).toString()) == sameText(name))
            return QStringLiteral("A report named \"%1\" already exists.").arg(name.trimmed());
        // Layout files are told apart without letter case, as on the installations' disks.
        if (sameText(q.value(2).toString()) == sameText(fileName))
            return QStringLiteral("The report layout file \"%1\" is already used by the report "
                                  "\"%2\".")
                .arg(fileName.trimmed(), q.value(1).toString());
    }
    return {};
}

int ReportDesign::addReport(const QString& name, const QString& fileName)
{
    int id = 0;
    const bool ok = guarded(false, [&](Conflict&) {
        id = ::addReport(m_db, name, fileName);
        return id > 0;
    });
    // An insert may have set id in an attempt whose commit then failed, so id counts only when
    // guarded succeeded.
    return ok ? id : 0;
}

bool ReportDesign::renameReport(const QString& name, const QString& fileName)
{
    const ReportInfo r = currentReport();
    if (r.reportId <= 0)
        return false;
    return guarded(false, [&](Conflict& c) {
        // Only the row as it was read is renamed; another user's change is not overwritten.
        int affected = 0;
        // The old values may be NULL, and a plain = never matches NULL, which would look like
        // another user's change.
        const QString same = m_db.nullSafeEquals();
        if (!m_db.execute(QStringLiteral("UPDATE Reports SET ReportName = ?, FileName = ? WHERE "
                                         "ReportId = ? AND ReportName%1? AND FileName%1?")
                              .arg(same),
                          {name, fileName, r.reportId,
                           m_reports->field(QStringLiteral("ReportName")),
                           m_reports->field(QStringLiteral("FileName"))},
                          &affected))
            return false;
        // No row matched the old values, so the list is read again and put back on this report. A
        // Retry then compares with the values now stored instead of failing on the old ones.
        if (affected == 0) {
            c = Conflict::ChangedByOther;
            m_reports->requery();
            m_reports->findFirst(QStringLiteral("ReportId"), r.reportId);
            return false;
        }
        return true;
    });
}

// Stops at the first failing row and opens no transaction of its own; calling it inside guarded is
// what makes the rows all or nothing.
bool ReportDesign::append(DesignList list, const QStringList& values)
{
    const QString table = QLatin1String(info(list).table);
    for (const QString& v : values)
        if (!addListRow(m_db, m_reportId, table, v))
            return false;
    return true;
}

bool ReportDesign::addTexts(DesignList list, const QStringList& texts)
{
    // Variables and criteria have more columns than one text, so they go through addVariable and
    // addCriterion instead.
    if (m_reportId <= 0 || texts.isEmpty() || list == DesignList::Variables ||
        list == DesignList::Criteria)
        return false;
    return guarded(false, [&](Conflict&) { return append(list, texts); });
}

bool ReportDesign::addTable(const QString& table, const Criterion* join)
{
    if (m_reportId <= 0)
        return false;
    return guarded(false, [&](Conflict&) {
        // Both inserts share one transaction, so a failed table row does not leave its join
        // criterion behind.
        return (!join || ::addCriterion(m_db, m_reportId, *join)) &&
               append(DesignList::Tables, {sqlTableName(table)});
    });
}

bool ReportDesign::addVariable(const QString& name, int type, const QString& defaultValue)
{
    if (m_reportId <= 0)
        return false;
    return guarded(false, [&](Conflict&) {
        return ::addVariable(m_db, m_reportId, name, type, defaultValue);
    });
}

bool ReportDesign::addCriterion(const Criterion& c)
{
    if (m_reportId <= 0)
        return false;
    return guarded(false, [&](Conflict&) { return ::addCriterion(m_db, m_reportId, c); });
}

bool ReportDesign::removeRow(DesignList list, int row)
{
    RecordSet* rs = rows(list);
    if (!rs || row < 0 || row >= rs->count())
        return false;
    const ListInfo& l = info(list);
    // The key is taken once, before the writes, so a Retry aims at the same record and not at
    // whatever then has that row number.
    const QVariant key = rs->value(row, QLatin1String(l.key));
    return guarded(true, [&](Conflict&) {
        // A row another user removed already is gone, which is what was asked.
        if (!m_db.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND ReportId = ?")
                              .arg(QLatin1String(l.table), QLatin1String(l.key)),
                          {key, m_reportId}))
            return false;
        // Renumbering belongs to the same transaction as the delete, so no gap in Order is ever
        // committed: removing 2 from 1, 2, 3 leaves 1, 2.
        return list != DesignList::Criteria || ::renumberCriteria(m_db, m_reportId);
    });
}

bool ReportDesign::removeAll(DesignList list)
{
    if (m_reportId <= 0)
        return false;
    // Criteria need no renumbering here, as none of the report's rows remain.
    return guarded(true, [&](Conflict&) {
        return removeAllRows(m_db, m_reportId, QLatin1String(info(list).table));
    });
}
