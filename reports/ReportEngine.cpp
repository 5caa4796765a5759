/*
 * Turns a stored report definition into a finished document of headings, detail lines and totals.
 * prepare reads the definition, joins its literal criteria and the selection formula into one
 * statement, runs that read-only, and passes the rows to layOutRows, which settles the layout and
 * has layOut break them into groups. A report on the review list skips the query and takes its
 * rows from the review code. The result stays in m_doc, which exportFile writes out, so prepare
 * has to succeed first. A step that fails returns false and leaves its reason in m_error.
 */
#include "ReportEngine.h"

#include "Clock.h"
#include "ConfigRow.h"
#include "ReportDefinition.h"
#include "ReviewList.h"
#include "SelectionFormula.h"
#include "Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

// Group headers, subtotals and the grand total are lines too, so this can be far less than the
// number of lines.
int ReportDocument::detailCount() const
{
    int n = 0;
    for (const ReportLine& l : lines)
        n += l.kind == ReportLine::Detail;
    return n;
}

QString ReportEngine::defaultReportFolder()
{
    return QDir(dataFolder()).filePath(QStringLiteral("reports"));
}

QString ReportEngine::ownReportFolder()
{
    // The installation's folder is not the user's to write; a layout of one's own goes beside
    // the user's other data.
    if (!runsInstalled())
        return defaultReportFolder();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("reports"));
}

QStringList ReportEngine::layoutFolders() const
{
    // A folder set explicitly replaces the usual ones; nothing else is searched then.
    if (!m_folder.isEmpty())
        return {m_folder};
    QStringList out{ownReportFolder()};
    // When the program does not run installed, both names give the same folder, and it is listed
    // once.
    if (!out.contains(defaultReportFolder()))
        out.append(defaultReportFolder());
    return out;
}

QString ReportEngine::findLayoutFile(const QString& fileName) const
{
    // The first folder holding the file wins, so a user's own layout takes precedence over one of
    // the same name in the default folder.
    for (const QString& folder : layoutFolders()) {
        const QString path = QDir(folder).filePath(fileName + QStringLiteral(".rpt"));
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

// Always answers false, so that a caller can record the reason and leave in one statement.
bool ReportEngine::fail(const QString& text)
{
    m_error = text;
    return false;
}

bool ReportEngine::prepare()
{
    // Everything from an earlier run is dropped first, so a failure below cannot leave the
    // previous document or statement behind.
    m_error.clear();
    m_sql.clear();
    m_missingLayout = false;
    m_doc = ReportDocument();
    ReportInfo info;
    // Without an id the report is found by its layout name; if several share the layout, the
    // lowest ReportId is taken. The id found is kept for later runs.
    if (m_reportId <= 0) {
        const QVariant id = m_db.scalar(
            QStringLiteral("SELECT ReportId FROM Reports WHERE FileName = ? ORDER BY ReportId"),
            {m_fileName});
        if (!id.isValid())
            return fail(QStringLiteral("No report uses the layout \"%1\".").arg(m_fileName));
        m_reportId = id.toInt();
    }
    if (!readReport(m_db, m_reportId, &info))
        return fail(
            QStringLiteral("The report definition cannot be read: %1").arg(m_db.lastErrorText()));
    // The name is later joined to a layout folder, where a path inside it would lead elsewhere, so
    // it is refused before the report's query runs.
    if (!m_fileName.isEmpty() && !isPlainLayoutName(m_fileName))
        return fail(QStringLiteral("The layout file name \"%1\" may not name a folder; layouts lie "
                                   "in the report folder.")
                        .arg(m_fileName));

    const QStringList expressions =
        readReportList(m_db, m_reportId, QStringLiteral("ExpressionList"));
    const QStringList tables = readReportList(m_db, m_reportId, QStringLiteral("TableList"));
    const QStringList groupBy = readReportList(m_db, m_reportId, QStringLiteral("GroupBy"));
    const QStringList orderBy = readReportList(m_db, m_reportId, QStringLiteral("OrderBy"));
    const QVector<Criterion> criteria = readCriteria(m_db, m_reportId);

    QStringList columns;
    QVector<QVariantList> rows;
    // Applies only when the review list is the sole table. The criteria, the orderings and the
    // formula play no part on this path, and m_sql stays empty.
    if (tables == QStringList{review::reportTable()}) {
        // The supervisor's review list: its rows as the administration program lists them.
        QVector<review::Item> items;
        QString why;
        if (!review::waiting(m_db, currentTime(), &items, &why))
            return fail(QStringLiteral("The review list cannot be read: %1").arg(why));
        // On failure why holds the name of the column that was not found, not a whole sentence.
        if (!review::reportRows(items, expressions, &rows, &why))
            return fail(QStringLiteral("The review list has no column \"%1\".").arg(why));
        return layOutRows(info, expressions, groupBy, rows);
    }

    // The literal criteria are the design's own text; the variable ones come as the formula.
    QString literal;
    // Literal criteria need no variable values, so an empty set and no prompter are enough.
    ReportVariables none;
    QStringList knownFields = expressions;
    bool first = true;
    // Variable criteria add no text here, but their left side still becomes a known field, because
    // the formula will name it. The first literal criterion drops its connective: for a literal A,
    // a variable B and a literal C joined by Or, the text is "A Or C".
    for (const Criterion& c : criteria) {
        knownFields.append(c.leftExpression);
        if (c.isVariable)
            continue;
        if (!first)
            literal += c.andCriteria ? QStringLiteral(" And ") : QStringLiteral(" Or ");
        literal += sCriterionText(m_db, m_reportId, c, none, Dialect::Sql, nullptr);
        first = false;
    }

    SelectionFormula formula;
    if (!formula.parse(m_formula))
        return fail(formula.errorText());
    static const QRegularExpression plainField(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    QString selection;
    QVariantList binds;
    QString why;
    // A name in the formula passes if it looks like Field or Table.Field. Anything more complex,
    // such as Sum(Hours), has to match an expression or a criterion's left side of this definition
    // exactly.
    const auto allowed = [&](const QString& f) {
        return plainField.match(f).hasMatch() || knownFields.contains(f);
    };
    // The formula's values are collected in binds, while selection receives only the condition
    // text.
    if (!formula.toSql(allowed, &selection, &binds, &why, m_db.engine() == Engine::SQLite))
        return fail(why);

    QString sql = QStringLiteral("Select ") + expressions.join(QStringLiteral(", ")) +
                  QStringLiteral(" From ") + tables.join(QStringLiteral(", "));
    // Both parts need their parentheses, since And binds tighter than Or: "a Or b And c" would
    // apply the formula c to b alone and let every row matching a through.
    if (!literal.isEmpty() && !selection.isEmpty())
        sql += QStringLiteral(" Where (") + literal + QStringLiteral(") And (") + selection +
               QLatin1Char(')');
    else if (!literal.isEmpty())
        sql += QStringLiteral(" Where ") + literal;
    else if (!selection.isEmpty())
        sql += QStringLiteral(" Where ") + selection;
    if (!groupBy.isEmpty())
        sql += QStringLiteral(" Group By ") + groupBy.join(QStringLiteral(", "));
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" Order By ") + orderBy.join(QStringLiteral(", "));
    // Stored before the query runs, so the statement can still be looked at when it fails.
    m_sql = sql;

    if (!runQuery(sql, binds, &columns, &rows))
        return false;
    return layOutRows(info, expressions, groupBy, rows);
}

bool ReportEngine::layOutRows(const ReportInfo& info, const QStringList& expressions,
                              const QStringList& groupBy, const QVector<QVariantList>& rows)
{
    QString why;
    // A report that names a layout runs only in that layout: a payroll figure shown in some
    // other way (minutes under raw headings) would be read as the right one.
    ReportLayout layout;
    if (!m_fileName.isEmpty()) {
        const QString path = findLayoutFile(m_fileName);
        if (path.isEmpty()) {
            // Set only for this failure, which lets a caller tell an absent layout from other
            // errors.
            m_missingLayout = true;
            return fail(QStringLiteral("The layout file %1.rpt of the report \"%2\" is not in %3.")
                            .arg(m_fileName, info.reportName,
                                 layoutFolders().join(QStringLiteral(" or "))));
        }
        if (!ReportLayout::load(path, &layout, &why))
            return fail(why);
        // Without a threshold there is no overtime, and the report is as it always was.
        const std::optional<ConfigRow> config = readConfig(m_db);
        // Done before bind, so the expressions are matched against the layout as it will be used.
        if (!config || !config->overtimeSet())
            layout.dropOvertime();
        // An automatic layout file supplies no more than its title; the columns and groups come
        // from the definition. The title is copied out first because layout is overwritten.
        if (layout.automatic) {
            const QString title = layout.title;
            layout = ReportLayout::fromDefinition(title.isEmpty() ? info.reportName : title,
                                                  expressions, groupBy, rows);
        } else if (!layout.bind(expressions, &why)) {
            return fail(QStringLiteral("The layout file %1: %2").arg(path, why));
        }
        if (layout.title.isEmpty())
            layout.title = info.reportName;
    } else {
        layout = ReportLayout::fromDefinition(info.reportName, expressions, groupBy, rows);
    }
    m_doc = layOut(layout, rows);
    // Set after layOut, whose result replaces the whole document.
    m_doc.period = periodText(m_variables);
    return true;
}

bool ReportEngine::runQuery(const QString& sql, const QVariantList& binds, QStringList* columns,
                            QVector<QVariantList>* rows)
{
    using Outcome = Database::ReadOnlyRun::Outcome;
    // A connection of its own that cannot write, so no definition changes any data.
    Database::ReadOnlyRun run = m_db.runReadOnly(sql, binds, m_timeoutMs, m_rowBytesLimit);
    // Each outcome other than Done gets its own wording, as the remedy differs; columns and rows
    // are then left untouched.
    switch (run.outcome) {
    case Outcome::Done:
        *columns = std::move(run.columns);
        *rows = std::move(run.rows);
        return true;
    case Outcome::NotOpened:
        m_error = QStringLiteral("The database cannot be opened for the report: %1").arg(run.error);
        break;
    case Outcome::NotStarted:
        m_error = QStringLiteral("The report query cannot start: %1").arg(run.error);
        break;
    case Outcome::NotValid:
        m_error = QStringLiteral("The report query is not valid: %1").arg(run.error);
        break;
    // Dividing by 1000.0 keeps fractions: a limit of 1500 ms reads as 1.5 seconds.
    case Outcome::TimedOut:
        m_error = QStringLiteral("The report query was stopped after %1 seconds; narrow its "
                                 "criteria.")
                      .arg(m_timeoutMs / 1000.0);
        break;
    // The limit is in bytes and is shown in MB to three significant digits, so 1572864 reads as
    // 1.5.
    case Outcome::TooLarge:
        m_error = QStringLiteral("The report is too large: its rows take more than %1 MB of "
                                 "memory.  Narrow its criteria or choose fewer fields.")
                      .arg(m_rowBytesLimit / 1048576.0, 0, 'g', 3);
        break;
    case Outcome::Failed:
        m_error = QStringLiteral("The report query failed: %1").arg(run.error);
        break;
    }
    return false;
}

bool ReportEngine::exportFile()
{
    if (m_exportPath.isEmpty())
        return fail(QStringLiteral("No export file was named."));
    QString why;
    if (!writeExport(m_doc, m_exportType, m_exportPath, &why))
        return fail(why);
    return true;
}

// Lists the date variables for the report's heading and leaves out other types and dates that do
// not parse. A variable From holding 1/2/1996 gives "From: 01/02/1996", month first.
QString periodText(const ReportVariables& variables)
{
    QStringList parts;
    for (const ReportVariable& v : variables) {
        if (v.type != int(VarType::Date))
            continue;
        const QDate d = parseVariableDate(v.value);
        if (d.isValid())
            parts << v.name + QStringLiteral(": ") + d.toString(QStringLiteral("MM/dd/yyyy"));
    }
    return parts.join(QStringLiteral("   "));
}

// Walks the rows once and starts a new group wherever a key differs from the row before, so rows
// of one group must arrive together or the group appears twice. With one group, a totalled column
// and the rows Ann 4, Ann 5, Bob 3, the lines are a header for Ann, 4, 5, Total Ann 9, a header
// for Bob, 3, Total Bob 3 and Grand Total 12.
ReportDocument layOut(const ReportLayout& layout, const QVector<QVariantList>& rows)
{
    ReportDocument doc;
    doc.layout = layout;
    doc.title = layout.title;
    const int ncol = int(layout.columns.size());
    const int ngrp = int(layout.groups.size());
    for (const LayoutColumn& c : layout.columns)
        doc.headings.append(c.heading);
    bool anyTotal = false;
    for (const LayoutColumn& c : layout.columns)
        anyTotal = anyTotal || c.total;

    // sums[level][column]; level ngrp is the grand total.
    QVector<QVector<double>> sums(ngrp + 1, QVector<double>(ncol, 0.0));
    QStringList keys(ngrp);
    // A value that is also a column takes that column's format, so a group heading reads like the
    // cells below it. Otherwise the fallback format applies, with 2 decimals unless it is text.
    const auto shown = [&](const QVariantList& r, int source,
                           CellFormat otherwise = CellFormat::Text) {
        for (const LayoutColumn& c : layout.columns)
            if (c.source == source)
                return formatCell(r.value(source), c.format, c.decimals);
        return otherwise == CellFormat::Text ? r.value(source).toString()
                                             : formatCell(r.value(source), otherwise, 2);
    };
    // Keys are compared as displayed text, so values that format alike share a group. With a
    // showSource the key becomes that value followed by the group's own in parentheses.
    const auto groupKey = [&](const QVariantList& r, int g) {
        const LayoutGroup& grp = layout.groups.at(g);
        const QString key = shown(r, grp.source, grp.format);
        if (grp.showSource < 0)
            return key;
        return shown(r, grp.showSource) + QStringLiteral(" (") + key + QLatin1Char(')');
    };
    const auto totalLine = [&](int level, ReportLine::Kind kind, const QString& label) {
        ReportLine l;
        l.kind = kind;
        l.level = level;
        for (int c = 0; c < ncol; ++c) {
            const LayoutColumn& col = layout.columns.at(c);
            l.cells.append(col.total ? formatCell(sums[level][c], col.format, col.decimals)
                                     : QString());
        }
        // The label goes in the first column unless that column is totalled, in which case its
        // figure stays and the line carries no label.
        if (ncol > 0 && !layout.columns.at(0).total)
            l.cells[0] = label;
        doc.lines.append(l);
    };
    // Closes the innermost level first, so with three groups and k = 1 level 2 is totalled before
    // level 1. When k equals ngrp nothing has ended and nothing is written.
    const auto closeFrom = [&](int k) {
        for (int g = ngrp - 1; g >= k; --g)
            if (layout.groups.at(g).subtotals && anyTotal)
                totalLine(g, ReportLine::Subtotal, QStringLiteral("Total ") + keys[g]);
    };

    bool first = true;
    for (const QVariantList& r : rows) {
        // k becomes the outermost level whose key changed; ngrp means the row continues the
        // present groups.
        int k = ngrp;
        for (int g = 0; g < ngrp; ++g)
            if (first || groupKey(r, g) != keys[g]) {
                k = g;
                break;
            }
        // Has to come before the keys and sums are replaced below, since the subtotals still read
        // those of the group that ended.
        if (!first)
            closeFrom(k);
        // Inner levels restart along with the changed one even if their own key is the same: the
        // same day under another employee gets a new header and sums from zero. The grand total at
        // level ngrp is never reset.
        for (int g = k; g < ngrp; ++g) {
            keys[g] = groupKey(r, g);
            sums[g].fill(0.0);
            ReportLine h;
            h.kind = ReportLine::GroupHeader;
            h.level = g;
            h.cells.append(layout.groups.at(g).header + keys[g]);
            doc.lines.append(h);
        }
        first = false;
        ReportLine d;
        d.kind = ReportLine::Detail;
        d.level = ngrp;
        for (int c = 0; c < ncol; ++c) {
            const LayoutColumn& col = layout.columns.at(c);
            const QVariant v = r.value(col.source);
            QString cell = formatCell(v, col.format, col.decimals);
            // A time that falls on another day than its reference column gets its date in front.
            // For a start at 22:00 and an end at 06:00 the next morning, the end shows that next
            // date before the time.
            if (col.dayOfSource >= 0 && !cell.isEmpty()) {
                const QString day = formatCell(v, CellFormat::Date, 0);
                if (day != formatCell(r.value(col.dayOfSource), CellFormat::Date, 0))
                    cell = day + QLatin1Char(' ') + cell;
            }
            d.cells.append(cell);
            // The raw value is kept beside the formatted cell, at the same index.
            d.values.append(v);
            // Each value is added to every level at once, so no subtotal has to be carried outward
            // when a group closes.
            if (col.total && !v.isNull())
                for (int g = 0; g <= ngrp; ++g)
                    sums[g][c] += v.toDouble();
        }
        doc.lines.append(d);
    }
    // The last groups have no following row to close them. Without any rows there is nothing to
    // close, though a grand total of zeros can still follow.
    if (!first)
        closeFrom(0);
    if (layout.grandTotals && anyTotal)
        totalLine(ngrp, ReportLine::GrandTotal, QStringLiteral("Grand Total"));
    return doc;
}
