/*
 * Builds a ReportLayout by one of two routes and turns query values into cell text. A layout read
 * by load knows its columns only by expression, with every source at -1, until bind looks each
 * expression up in the query's list; bind must therefore run before sources are used to pick
 * values from a row. fromDefinition sets the sources itself, choosing formats first by field name
 * through fieldFormat and then by the values in the rows, and it measures widths with formatCell.
 * A file from writeAutomaticLayout holds no columns, which load accepts because of its automatic
 * flag. Failures come back as false with a message for the user.
 */
#include "ReportLayout.h"

#include "DateTime.h"
#include "TimeCalc.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace {

// Returns false in every case, so a caller can set the message and leave in one statement. A null
// error pointer just drops the message.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Case is ignored here, so "Hours" and "hours" are the same format. When no name matches, out
// keeps the value it had.
bool parseFormat(const QString& s, CellFormat* out)
{
    static const QPair<const char*, CellFormat> names[] = {
        {"text", CellFormat::Text},         {"number", CellFormat::Number},
        {"date", CellFormat::Date},         {"time", CellFormat::Time},
        {"datetime", CellFormat::DateTime}, {"hours", CellFormat::Hours},
        {"yesno", CellFormat::YesNo},       {"entrytype", CellFormat::EntryType}};
    for (const auto& n : names)
        if (s.compare(QLatin1String(n.first), Qt::CaseInsensitive) == 0) {
            *out = n.second;
            return true;
        }
    return false;
}

// An empty text counts as left, which covers a column that gives no alignment. Unlike the format
// names, these are matched with case, so "Right" is refused.
bool parseAlign(const QString& s, Qt::Alignment* out)
{
    if (s.isEmpty() || s == QLatin1String("left"))
        *out = Qt::AlignLeft;
    else if (s == QLatin1String("right"))
        *out = Qt::AlignRight;
    else if (s == QLatin1String("center"))
        *out = Qt::AlignHCenter;
    else
        return false;
    return true;
}

// "YYYY-MM-DD HH:MM:SS" as SQLite keeps it, read digit by digit.
bool storedDateTime(const QVariant& v, int* y, int* mo, int* d, int* h, int* mi)
{
    // Values that are not strings are left to the slower general conversion in formatCell.
    if (v.typeId() != QMetaType::QString)
        return false;
    const QString s = v.toString();
    // Ten characters of date, a space and eight of time. The fixed size also keeps every index
    // used below within the string.
    if (s.size() != 19)
        return false;
    // Reads len digits starting at from, and sets out only when all of them are digits: "03" gives
    // 3, "3 " gives false.
    const auto num = [&](int from, int len, int* out) {
        int n = 0;
        for (int i = from; i < from + len; ++i) {
            const QChar c = s.at(i);
            if (!c.isDigit())
                return false;
            n = n * 10 + c.digitValue();
        }
        *out = n;
        return true;
    };
    int sec = 0;
    // The order matters: the separators are tested first, then the numbers are read, and only then
    // are their ranges checked. A false result can leave some outputs already set, as with
    // "1996-03-01 25:00:00", where the date is filled in before the hour fails, so a caller must
    // not use them.
    return s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-') &&
           s.at(10) == QLatin1Char(' ') && s.at(13) == QLatin1Char(':') &&
           s.at(16) == QLatin1Char(':') && num(0, 4, y) && num(5, 2, mo) && num(8, 2, d) &&
           num(11, 2, h) && num(14, 2, mi) && num(17, 2, &sec) && QDate::isValid(*y, *mo, *d) &&
           *h < 24 && *mi < 60 && sec < 60;
}

// Goes by the type the value is held in, not by whether it could be converted: the string "12" is
// not numeric here, so codes kept as text stay text.
bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
        return true;
    default:
        return false;
    }
}

} // namespace

// The two dots are looked for anywhere, so "Week..2" is refused as well. A name of blanks alone is
// refused, but blanks around other characters are not removed for the caller.
bool isPlainLayoutName(const QString& name)
{
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1String("..")) &&
           !name.contains(QChar(0));
}

// A null gives an empty cell in every format, so a missing number does not look like 0 or a
// missing flag like "No". A value that cannot be converted to the format's number or date is shown
// as its own text.
QString formatCell(const QVariant& v, CellFormat format, int decimals)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (format) {
    case CellFormat::Text:
        // Fifteen significant digits hide the binary remainder of a double: 0.1 + 0.2 shows as
        // 0.3.
        if (v.typeId() == QMetaType::Double)
            return QLocale::c().toString(v.toDouble(), 'g', 15);
        return v.toString();
    case CellFormat::Number: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        // The C locale writes a decimal point and no thousands separators whatever the system's
        // language: 1234.5 with two decimals is 1234.50.
        return ok ? QLocale::c().toString(d, 'f', decimals) : v.toString();
    }
    case CellFormat::Hours: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? sFormatHours(d) : v.toString();
    }
    case CellFormat::YesNo:
        // For a string, QVariant counts empty, "0" and "false" as false and other text as true.
        return v.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    case CellFormat::EntryType: {
        static const char* names[] = {"Work", "Vacation", "Holiday", "Sick", "Personal", "Other"};
        const int t = v.toInt();
        // The bound belongs to the names array above and must change with it. A code outside it,
        // such as 7, is shown as the number itself.
        return t >= 0 && t <= 5 ? QLatin1String(names[t]) : v.toString();
    }
    case CellFormat::Date:
    case CellFormat::Time:
    case CellFormat::DateTime: {
        // Written by hand: the general parser and QDateTime cost more than the query itself
        // on a long report.
        int year = 0, month = 0, day = 0, hour = 0, minute = 0;
        // When the quick read fails, the general conversion sets all five parts anew, so anything
        // the quick read left in them does not matter.
        if (!storedDateTime(v, &year, &month, &day, &hour, &minute)) {
            const auto dt = DateTime::fromVariant(v);
            if (!dt)
                return v.toString();
            const QDate d = dt->date();
            year = d.year();
            month = d.month();
            day = d.day();
            hour = dt->hour();
            minute = dt->minute();
        }
        const QChar zero = QLatin1Char('0');
        const QString date = QStringLiteral("%1/%2/%3")
                                 .arg(month, 2, 10, zero)
                                 .arg(day, 2, 10, zero)
                                 .arg(year, 4, 10, zero);
        // Hours on a 12-hour clock: 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 01 PM, so 13:05
        // is written "01:05 PM".
        const int h = hour % 12 == 0 ? 12 : hour % 12;
        const QString time = QStringLiteral("%1:%2 %3")
                                 .arg(h, 2, 10, zero)
                                 .arg(minute, 2, 10, zero)
                                 .arg(hour < 12 ? QLatin1String("AM") : QLatin1String("PM"));
        if (format == CellFormat::Date)
            return date;
        if (format == CellFormat::Time)
            return time;
        return date + QLatin1Char(' ') + time;
    }
    }
    // Every case above returns; this serves only a format value outside the enum's names.
    return v.toString();
}

// Works from the name alone, ignoring case and without looking at data.
// "sum(HoursWorked.TotalTime)" gives table "hoursworked" and name "totaltime", hence Hours. An
// expression of any other shape, such as a count or a calculation, does not match and is Text.
CellFormat fieldFormat(const QString& expression)
{
    // The field a plain name or a sum of one stands for, and its table when named.
    static const QRegularExpression re(
        QStringLiteral(
            "^\\s*(?:sum\\s*\\(\\s*)?(?:([A-Za-z_][A-Za-z0-9_]*)\\.)?([A-Za-z_][A-Za-z0-9_]*)"
            "\\s*\\)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // Matches names such as MonIn1 or SatOut2, seven days with two in and out pairs each.
    static const QRegularExpression shift(
        QStringLiteral("^(sun|mon|tue|wed|thu|fri|sat)(in|out)[12]$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(expression);
    if (!m.hasMatch())
        return CellFormat::Text;
    const bool summed = expression.trimmed().startsWith(QLatin1String("sum"), Qt::CaseInsensitive);
    const QString table = m.captured(1).toLower();
    const QString name = m.captured(2).toLower();
    const auto is = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (name == QLatin1String(n))
                return true;
        return false;
    };
    if (is({"totaltime", "workedminutes", "lunchminutes", "paidminutes", "unpaidminutes",
            "reviewminutes"}))
        return CellFormat::Hours;
    // Must come after the test for minutes, since a sum of minutes is still shown as hours, and
    // before the rest, since a sum of dates or flags is neither. fromDefinition later makes such a
    // sum a Number if its values are numeric.
    if (summed)
        return CellFormat::Text;
    if (is({"timein", "timeout", "clockin", "clockout", "moment", "lastfailure", "lastseen",
            "oldestqueued"}))
        return CellFormat::DateTime;
    if (is({"startdate", "closedthrough"}))
        return CellFormat::Date;
    if (shift.match(name).hasMatch())
        return CellFormat::Time;
    if (is({"usefingerprint", "restricttoschedule", "lunchpunchout", "completed", "tardy", "paid",
            "lunch", "needsreview", "useadminpassword", "displaybitmap", "lunchclockout",
            "usepassword", "isvariable", "andcriteria"}))
        return CellFormat::YesNo;
    // "Type" is too general a name to go by alone, so another table's Type stays Text.
    if (name == QLatin1String("type") && (table.isEmpty() || table == QLatin1String("hoursworked")))
        return CellFormat::EntryType;
    return CellFormat::Text;
}

bool writeAutomaticLayout(const QString& path, const QString& title, QString* error)
{
    const QFileInfo where(path);
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(where.absolutePath()))
        return fail(error,
                    QStringLiteral("The folder %1 cannot be made.").arg(where.absolutePath()));
    // QSaveFile writes to a temporary file and puts it in place on commit, so an existing layout
    // survives a write that fails halfway.
    QSaveFile f(path);
    // The automatic flag is essential: without it load would refuse the file for having no
    // columns.
    const QJsonObject o{{QStringLiteral("title"), title}, {QStringLiteral("automatic"), true}};
    const QByteArray bytes = QJsonDocument(o).toJson();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        return fail(
            error,
            QStringLiteral("The layout file %1 cannot be written: %2").arg(path, f.errorString()));
    return true;
}

bool ReportLayout::load(const QString& path, ReportLayout* out, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(
            error,
            QStringLiteral("The layout file %1 cannot be read: %2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        const int line = int(bytes.left(pe.offset).count('\n')) + 1;
        return fail(error, QStringLiteral("The layout file %1 is not valid at line %2: %3")
                               .arg(path)
                               .arg(line)
                               .arg(doc.isObject() || pe.error != QJsonParseError::NoError
                                        ? pe.errorString()
                                        : QStringLiteral("not an object")));
    }
    const QJsonObject o = doc.object();
    // Filled locally and copied to out only at the end, so a failed load leaves the caller's
    // layout as it was.
    ReportLayout l;
    // QJsonValue returns the given default both for a missing key and for a value of another type,
    // so a fontSize written as a string gives 9.
    l.title = o.value(QLatin1String("title")).toString();
    const QString orientation =
        o.value(QLatin1String("orientation")).toString(QStringLiteral("portrait"));
    if (orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
        return fail(error, QStringLiteral("The layout file %1: orientation must be \"portrait\" "
                                          "or \"landscape\".")
                               .arg(path));
    l.landscape = orientation == QLatin1String("landscape");
    const QJsonArray m = o.value(QLatin1String("margins")).toArray();
    // In the order left, top, right, bottom. With any other count the default margins stay.
    if (m.size() == 4)
        l.marginsMm = QMarginsF(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble());
    l.fontSize = o.value(QLatin1String("fontSize")).toDouble(9);
    if (l.fontSize < 4 || l.fontSize > 48)
        return fail(
            error,
            QStringLiteral("The layout file %1: fontSize must lie between 4 and 48.").arg(path));
    l.pageHeader = o.value(QLatin1String("pageHeader")).toBool(true);
    l.pageFooter = o.value(QLatin1String("pageFooter")).toBool(true);
    l.grandTotals = o.value(QLatin1String("grandTotals")).toBool(true);
    l.columnHeadings = o.value(QLatin1String("columnHeadings")).toBool(true);
    l.automatic = o.value(QLatin1String("automatic")).toBool(false);
    const QJsonArray cols = o.value(QLatin1String("columns")).toArray();
    if (cols.isEmpty() && !l.automatic)
        return fail(error, QStringLiteral("The layout file %1 has no columns.").arg(path));
    for (int i = 0; i < cols.size(); ++i) {
        const QJsonObject c = cols[i].toObject();
        LayoutColumn col;
        col.expression = c.value(QLatin1String("expression")).toString();
        col.heading = c.value(QLatin1String("heading")).toString(col.expression);
        col.width = c.value(QLatin1String("width")).toInt(12);
        col.decimals = c.value(QLatin1String("decimals")).toInt(2);
        col.total = c.value(QLatin1String("total")).toBool(false);
        col.optional = c.value(QLatin1String("optional")).toBool(false);
        col.dayOf = c.value(QLatin1String("dayOf")).toString();
        col.overtime = c.value(QLatin1String("overtime")).toBool(false);
        // Columns are counted from 1 in messages.
        const QString what = QStringLiteral("The layout file %1, column %2: ").arg(path).arg(i + 1);
        if (col.expression.isEmpty())
            return fail(error, what + QStringLiteral("no expression."));
        // Limits what the file asks for, not the final width, because the heading can still widen
        // the column below: "Scheduled Hours" with width 10 ends at 16.
        if (col.width < 1 || col.width > 200)
            return fail(error, what + QStringLiteral("width must lie between 1 and 200."));
        if (col.decimals < 0 || col.decimals > 10)
            return fail(error, what + QStringLiteral("decimals must lie between 0 and 10."));
        if (!parseFormat(c.value(QLatin1String("format")).toString(QStringLiteral("text")),
                         &col.format))
            return fail(error, what + QStringLiteral("unknown format \"%1\".")
                                          .arg(c.value(QLatin1String("format")).toString()));
        if (!parseAlign(c.value(QLatin1String("align")).toString(), &col.align))
            return fail(error, what + QStringLiteral("align must be left, right or center."));
        // A heading always fits its column, with a space before the next one.
        col.width = std::max(col.width, int(col.heading.size()) + 1);
        l.columns.append(col);
    }
    for (const QJsonValue& gv : o.value(QLatin1String("groups")).toArray()) {
        const QJsonObject g = gv.toObject();
        LayoutGroup grp;
        grp.expression = g.value(QLatin1String("expression")).toString();
        grp.header = g.value(QLatin1String("header")).toString();
        grp.subtotals = g.value(QLatin1String("subtotals")).toBool(true);
        grp.show = g.value(QLatin1String("show")).toString();
        grp.overtime = g.value(QLatin1String("overtime")).toBool(false);
        if (!parseFormat(g.value(QLatin1String("format")).toString(QStringLiteral("text")),
                         &grp.format))
            return fail(error, QStringLiteral("The layout file %1: a group of unknown format "
                                              "\"%2\".")
                                   .arg(path, g.value(QLatin1String("format")).toString()));
        if (grp.expression.isEmpty())
            return fail(
                error, QStringLiteral("The layout file %1: a group without expression.").arg(path));
        l.groups.append(grp);
    }
    *out = l;
    return true;
}

// The columns are made in the order of the expressions, so column i shows query column i and no
// bind is needed. Rows may be empty; unknown fields then stay Text and widths follow the headings
// alone.
ReportLayout ReportLayout::fromDefinition(const QString& title, const QStringList& expressions,
                                          const QStringList& groupBy,
                                          const QVector<QVariantList>& rows)
{
    static const QRegularExpression aggregate(QStringLiteral("^\\s*(sum|count)\\s*\\("),
                                              QRegularExpression::CaseInsensitiveOption);
    // Shortens a plain "HoursWorked.TotalTime" to the heading "TotalTime"; a sum or calculation
    // keeps its whole expression as heading.
    static const QRegularExpression plain(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*\\.([A-Za-z_][A-Za-z0-9_]*)$"));
    ReportLayout l;
    l.title = title;
    l.automatic = true;
    for (int i = 0; i < expressions.size(); ++i) {
        const QString& e = expressions.at(i);
        LayoutColumn c;
        const QRegularExpressionMatch field = plain.match(e);
        c.heading = field.hasMatch() ? field.captured(1) : e;
        c.expression = e;
        c.source = i;
        c.format = fieldFormat(e);
        if (c.format == CellFormat::Text) {
            // A field the names say nothing of: numbers by their values.
            bool numeric = !rows.isEmpty();
            bool whole = true;
            for (const QVariantList& r : rows) {
                const QVariant& v = r.value(i);
                // Nulls say nothing about the type and are passed over, as is a row too short to
                // have this column, for which value gives an invalid QVariant.
                if (v.isNull())
                    continue;
                // A single value that is not a number keeps the whole column as Text. One fraction
                // is enough to give every row two decimals: 1 and 2.5 are shown as 1.00 and 2.50.
                if (!isNumeric(v))
                    numeric = false;
                else if (v.toDouble() != std::trunc(v.toDouble()))
                    whole = false;
            }
            if (numeric) {
                c.format = CellFormat::Number;
                c.decimals = whole ? 0 : 2;
            }
        }
        const bool number = c.format == CellFormat::Number || c.format == CellFormat::Hours;
        if (number)
            c.align = Qt::AlignRight;
        // Hours add up, and so do sums and counts; an ID, a code or a lunch length does not.
        c.total = c.format == CellFormat::Hours ||
                  (c.format == CellFormat::Number && aggregate.match(e).hasMatch());
        // Measured on the formatted text, so format and decimals must be settled by now.
        int width = int(c.heading.size());
        for (const QVariantList& r : rows)
            width = std::max(width, int(formatCell(r.value(i), c.format, c.decimals).size()));
        // One character more than the longest text, held between 4 and 40: a longest text of 9
        // gives 10, one of 60 gives 40.
        c.width = std::clamp(width + 1, 4, 40);
        l.columns.append(c);
    }
    for (const QString& g : groupBy) {
        const int source = int(expressions.indexOf(g));
        // A grouping expression that is not among the shown ones has no query column to read, so
        // it makes no group.
        if (source < 0)
            continue;
        LayoutGroup grp;
        grp.expression = g;
        grp.source = source;
        grp.header = l.columns.at(source).heading + QStringLiteral(": ");
        l.groups.append(grp);
    }
    // Seven columns or more turn the page.
    l.landscape = l.columns.size() > 6;
    return l;
}

// Called before bind, this keeps an overtime column that the definition does not show from being
// an error. Sources index the query's columns, not the layout's, so removing entries does not
// shift those that remain.
void ReportLayout::dropOvertime()
{
    columns.removeIf([](const LayoutColumn& c) { return c.overtime; });
    groups.removeIf([](const LayoutGroup& g) { return g.overtime; });
}

// Expressions must match the definition's text exactly, case included. The first one not found
// ends the work, and the layout is then left partly bound, with its optional columns already gone,
// so it should not be used after a failure.
bool ReportLayout::bind(const QStringList& expressions, QString* error)
{
    // Removal has to precede the lookups below, which would report these same entries as errors.
    columns.removeIf(
        [&](const LayoutColumn& c) { return c.optional && !expressions.contains(c.expression); });
    groups.removeIf(
        [&](const LayoutGroup& g) { return g.overtime && !expressions.contains(g.expression); });
    for (LayoutColumn& c : columns) {
        // With expressions A and B, a column showing B gets source 1. Two columns may name the
        // same expression and share its source.
        c.source = int(expressions.indexOf(c.expression));
        if (c.source < 0)
            return fail(error, QStringLiteral("The layout names \"%1\", which the report does "
                                              "not show.")
                                   .arg(c.expression));
    }
    for (LayoutColumn& c : columns) {
        // dayOfSource stays at -1 for a column without this expression.
        if (c.dayOf.isEmpty())
            continue;
        // The expression has to be in the query but needs no column of its own in the layout.
        c.dayOfSource = int(expressions.indexOf(c.dayOf));
        if (c.dayOfSource < 0)
            return fail(error, QStringLiteral("The layout dates a column by \"%1\", which the "
                                              "report does not show.")
                                   .arg(c.dayOf));
    }
    for (LayoutGroup& g : groups) {
        g.source = int(expressions.indexOf(g.expression));
        if (g.source < 0)
            return fail(error, QStringLiteral("The layout groups by \"%1\", which the report does "
                                              "not show.")
                                   .arg(g.expression));
        // Without one, showSource stays at -1.
        if (g.show.isEmpty())
            continue;
        g.showSource = int(expressions.indexOf(g.show));
        if (g.showSource < 0)
            return fail(error, QStringLiteral("The layout heads a group with \"%1\", which the "
                                              "report does not show.")
                                   .arg(g.show));
    }
    return true;
}
