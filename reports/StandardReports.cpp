/*
 * Installs report definitions written as JSON into a database. One function supplies the program's
 * own text, and the other does the work for any text of that form. Inside a single write
 * transaction each report with a new name is added first, and the id returned for it ties its list
 * rows, criteria and variables to it. The first step that fails ends the run with the database's
 * error text, before anything is committed.
 */
#include "StandardReports.h"

#include "ReportDefinition.h"
#include "SchemaText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Returning false lets a caller set the text and leave in one statement; a null error just drops
// the text.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}
} // namespace

bool installStandardReports(Database& db, const QDate& start, const QDate& end, QString* error)
{
    const QByteArray text = standardReportsText();
    if (text.isEmpty())
        return fail(error, QStringLiteral("The standard reports are missing from the program."));
    return installReports(db, text, start, end, error);
}

bool installReports(Database& db, const QByteArray& definitions, const QDate& start,
                    const QDate& end, QString* error)
{
    const QJsonArray reports = QJsonDocument::fromJson(definitions).array();
    const auto dateText = [](const QDate& d) { return d.toString(QStringLiteral("M/d/yyyy")); };
    WriteTransaction t(db);
    if (!t.ok())
        return fail(error, db.lastErrorText());
    for (const QJsonValue& rv : reports) {
        const QJsonObject r = rv.toObject();
        const QString name = r.value(QLatin1String("name")).toString();
        // A name already present skips the whole report, so its lists, criteria and variables are
        // not added a second time.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM Reports WHERE ReportName = ?"), {name})
                .toInt() > 0)
            continue;
        const int id = addReport(db, name, r.value(QLatin1String("file")).toString());
        if (id <= 0)
            return fail(error, db.lastErrorText());
        // Pairs each JSON key with the list name handed to addListRow. A key the report lacks
        // reads as an empty array and adds no rows.
        const QPair<const char*, const char*> lists[] = {{"tables", "TableList"},
                                                         {"expressions", "ExpressionList"},
                                                         {"groupBy", "GroupBy"},
                                                         {"orderBy", "OrderBy"}};
        for (const auto& l : lists)
            for (const QJsonValue& v : r.value(QLatin1String(l.first)).toArray())
                if (!addListRow(db, id, QLatin1String(l.second), v.toString()))
                    return fail(error, db.lastErrorText());
        // Keys left out fall back to condition 0, a right side that is no variable, and joining by
        // And.
        for (const QJsonValue& cv : r.value(QLatin1String("criteria")).toArray()) {
            const QJsonObject c = cv.toObject();
            Criterion cr;
            cr.leftExpression = c.value(QLatin1String("left")).toString();
            cr.condition = c.value(QLatin1String("condition")).toInt();
            cr.isVariable = c.value(QLatin1String("variable")).toBool(false);
            cr.rightExpression = c.value(QLatin1String("right")).toString();
            cr.andCriteria = c.value(QLatin1String("and")).toBool(true);
            if (!addCriterion(db, id, cr))
                return fail(error, db.lastErrorText());
        }
        for (const QJsonValue& vv : r.value(QLatin1String("variables")).toArray()) {
            const QJsonObject v = vv.toObject();
            QString def = v.value(QLatin1String("default")).toString();
            // Dates are written without leading zeros: with a start of 5 March 2026, "{start}"
            // becomes "3/5/2026". A default without either mark passes through unchanged.
            def.replace(QLatin1String("{start}"), dateText(start))
                .replace(QLatin1String("{end}"), dateText(end));
            if (!addVariable(db, id, v.value(QLatin1String("name")).toString(),
                             v.value(QLatin1String("type")).toInt(), def))
                return fail(error, db.lastErrorText());
        }
    }
    if (!t.commit())
        return fail(error, db.lastErrorText());
    return true;
}
