// The outputs of a laid-out report: the export files and the printed pages.
#include "ReportEngine.h"

#include "PagedOutput.h"
#include <QDateTime>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

#include <QPdfWriter>
#include <QSaveFile>
#include <cmath>

namespace {

// Settles which cells go out as bare numbers in the exports; dates, times, yes/no and entry types
// count as text and are quoted.
bool numericColumn(const LayoutColumn& c)
{
    return c.format == CellFormat::Number || c.format == CellFormat::Hours;
}

// Works on a copy, so the caller's string stays as it is. Inner quotes are doubled: 5" pipe
// becomes "5"" pipe".
QString quoted(const QString& s)
{
    return QLatin1Char('"') + QString(s).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// Texts quoted, numbers plain: the tab and space separated value files.
QString delimitedValue(const LayoutColumn& c, const QString& cell, bool forSpaces)
{
    QString s = cell;
    // The tab separates columns and the line feed ends a row, so either one inside a cell would
    // break the row apart. Each character becomes one space, so a CR LF pair leaves two.
    s.replace(QLatin1Char('\t'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    // An empty number goes on to be written as "", because in the space separated file an empty
    // field would be lost between two separators.
    if (numericColumn(c) && !s.isEmpty())
        return s;
    Q_UNUSED(forSpaces);
    return quoted(s);
}

// Quotes only where the text would break the row: a comma, a quote or a line break. Plain text and
// numbers pass unchanged.
QString csvField(const QString& s)
{
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) ||
        s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')))
        return quoted(s);
    return s;
}

// Returns exactly width characters: text that is too long loses its end whatever the alignment,
// and shorter text is filled with spaces. The fixed length keeps the columns of the record export
// lined up.
QString padded(const QString& s, int width, Qt::Alignment align)
{
    const QString t = s.left(width);
    if (align & Qt::AlignRight)
        return t.rightJustified(width, QLatin1Char(' '));
    if (align & Qt::AlignHCenter) {
        // An odd space left over goes to the right: "ab" in a width of 7 gets 2 spaces before it
        // and 3 after.
        const int left = (width - int(t.size())) / 2;
        return QString(left, QLatin1Char(' ')) + t.leftJustified(width - left, QLatin1Char(' '));
    }
    return t.leftJustified(width, QLatin1Char(' '));
}

// Writes the DIF form: a header of topics, then one tuple for the headings and one per detail
// line. The counts in the header must agree with the items written below, so a change to which
// lines are skipped has to be made to TUPLES as well.
QByteArray difBytes(const ReportDocument& doc)
{
    const QVector<LayoutColumn>& cols = doc.layout.columns;
    QString out;
    // One pair of lines serves both parts: a topic and its numbers in the header, or a type with
    // its value and then the string line in the data.
    const auto item = [&](const QString& a, const QString& b) {
        out += a + QStringLiteral("\r\n") + b + QStringLiteral("\r\n");
    };
    item(QStringLiteral("TABLE"), QStringLiteral("0,1"));
    out += QStringLiteral("\"\"\r\n");
    item(QStringLiteral("VECTORS"), QStringLiteral("0,%1").arg(cols.size()));
    out += QStringLiteral("\"\"\r\n");
    // The extra one is the heading row, so 10 detail lines are announced as 11 tuples.
    item(QStringLiteral("TUPLES"), QStringLiteral("0,%1").arg(doc.detailCount() + 1));
    out += QStringLiteral("\"\"\r\n");
    item(QStringLiteral("DATA"), QStringLiteral("0,0"));
    out += QStringLiteral("\"\"\r\n");
    const auto text = [&](const QString& s) { item(QStringLiteral("1,0"), quoted(s)); };
    out += QStringLiteral("-1,0\r\nBOT\r\n");
    for (const QString& h : doc.headings)
        text(h);
    for (const ReportLine& l : doc.lines) {
        if (l.kind != ReportLine::Detail)
            continue;
        out += QStringLiteral("-1,0\r\nBOT\r\n");
        for (int c = 0; c < cols.size(); ++c) {
            // value() gives an empty string past the end of a short row, so each tuple still gets
            // one item per column.
            const QString cell = l.cells.value(c);
            bool ok = false;
            const double d = cell.toDouble(&ok);
            // The cell's own text is written, not the parsed double, so "7.50" keeps its decimals
            // as "0,7.50". A number column whose text does not parse is written as text instead.
            if (numericColumn(cols.at(c)) && ok)
                item(QStringLiteral("0,") + cell, QStringLiteral("V"));
            else if (numericColumn(cols.at(c)) && cell.isEmpty())
                item(QStringLiteral("1,0"), QStringLiteral("\"\""));
            else
                text(cell);
            Q_UNUSED(d);
        }
    }
    out += QStringLiteral("-1,0\r\nEOD\r\n");
    return out.toUtf8();
}

} // namespace

// Builds the whole file in memory as UTF-8. A type without a case here, PDF included, gives an
// empty array, which is why writeExport sorts the types out before calling.
QByteArray exportBytes(const ReportDocument& doc, int type)
{
    const QVector<LayoutColumn>& cols = doc.layout.columns;
    QString out;
    // The formats read by people open with what the report is and the period it covers.
    const auto heading = [&] {
        out += doc.title + QLatin1Char('\n');
        if (!doc.period.isEmpty())
            out += doc.period + QLatin1Char('\n');
    };
    // Hands over the headings first, flagged true, then the detail lines only. Group headings and
    // totals are left out, so every row in these formats has the same columns.
    const auto eachRow = [&](auto&& writeRow) {
        writeRow(doc.headings, true);
        for (const ReportLine& l : doc.lines)
            if (l.kind == ReportLine::Detail)
                writeRow(l.cells, false);
    };
    switch (type) {
    case kExportRecord:
        heading();
        eachRow([&](const QStringList& cells, bool) {
            // One space between columns, so a right-aligned cell never runs into the next.
            QStringList line;
            for (int c = 0; c < cols.size(); ++c)
                line << padded(cells.value(c), cols.at(c).width, cols.at(c).align);
            out += line.join(QLatin1Char(' ')) + QLatin1Char('\n');
        });
        break;
    case kExportTabValues:
    case kExportSpaces: {
        const QChar sep = type == kExportTabValues ? QLatin1Char('\t') : QLatin1Char(' ');
        if (type == kExportSpaces)
            heading();
        eachRow([&](const QStringList& cells, bool heading) {
            QStringList parts;
            // Headings are quoted over number columns too, since they are text even where the
            // values under them are bare.
            for (int c = 0; c < cols.size(); ++c)
                parts.append(
                    heading ? quoted(cells.value(c))
                            : delimitedValue(cols.at(c), cells.value(c), type == kExportSpaces));
            out += parts.join(sep) + QLatin1Char('\n');
        });
        break;
    }
    case kExportDif:
        return difBytes(doc);
    case kExportCsv:
        eachRow([&](const QStringList& cells, bool) {
            QStringList parts;
            for (int c = 0; c < cols.size(); ++c)
                parts.append(csvField(cells.value(c)));
            // Rows end in CR LF here and in the DIF file; the other text formats use a bare line
            // feed.
            out += parts.join(QLatin1Char(',')) + QStringLiteral("\r\n");
        });
        break;
    case kExportTabText: {
        heading();
        out += doc.headings.join(QLatin1Char('\t')) + QLatin1Char('\n');
        // Unlike the formats above, this one takes lines of every kind, so group headings,
        // subtotals and the grand total appear as well.
        for (const ReportLine& l : doc.lines) {
            QStringList cells = l.cells;
            // Drops empty cells at the end only, so a group heading does not trail a row of tabs.
            // Empty cells in the middle stay, or a total would slide out from under its heading.
            while (!cells.isEmpty() && cells.last().isEmpty())
                cells.removeLast();
            for (QString& s : cells)
                s.replace(QLatin1Char('\t'), QLatin1Char(' '));
            out += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
        break;
    }
    default:
        return {};
    }
    return out.toUtf8();
}

// Checks the type, then takes one of two routes: PDF is drawn page by page through writePdf,
// anything else is built by exportBytes and saved in one go. error may be null.
bool writeExport(const ReportDocument& doc, int type, const QString& path, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Tested before a file is opened, so an unknown type leaves the target path untouched.
    const bool known = type == kExportRecord || type == kExportTabValues || type == kExportSpaces ||
                       type == kExportDif || type == kExportCsv || type == kExportTabText ||
                       type == kExportPdf;
    if (!known)
        return fail(QStringLiteral("Unknown export type %1.").arg(type));
    if (type == kExportPdf)
        return writePdf(
            path, doc.title,
            [&doc](QPdfWriter& pdf, QString* why) {
                // Has to come before renderReport, which measures the page when it starts:
                // orientation and margins decide the width and height it lays out on.
                preparePageLayout(doc, &pdf);
                return renderReport(doc, &pdf, why);
            },
            error);
    // Written beside the target and moved over it only when complete: a failed export
    // keeps the previous file.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("%1 cannot be written: %2").arg(path, f.errorString()));
    const QByteArray bytes = exportBytes(doc, type);
    // A short write counts as a failure, and cancelling throws the temporary file away instead of
    // letting it replace the target.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return fail(QStringLiteral("%1 cannot be written: %2").arg(path, f.errorString()));
    }
    // The target changes only here, and an error while flushing the last data also shows up here,
    // so the result cannot be ignored.
    if (!f.commit())
        return fail(QStringLiteral("%1 cannot be written: %2").arg(path, f.errorString()));
    return true;
}

// ---- pages ----------------------------------------------------------------------------------

namespace {

// The measurements of a page in the device's own units. Page counting and drawing both take them
// from geometry(), so the two agree on how many lines fit.
struct PageGeometry
{
    QFont body, bold, title;
    double lineH = 0;
    double charW = 0;
    double width = 0;
    // Includes periodH and the column headings, not just the title.
    double headerH = 0;
    double periodH = 0; // the period's line under the title
    double footerH = 0;
    int linesPerPage = 1;
    // Holds one entry more than there are columns, so x[c + 1] is the right edge of column c, the
    // last one included.
    QVector<double> x; // column starts, then the right end
};

// Reads the device's width and height, so the page layout must be set beforehand. Fonts are
// measured against the device too, because the same point size covers more units at a higher
// resolution.
PageGeometry geometry(const ReportDocument& doc, QPaintDevice* device)
{
    PageGeometry g;
    g.body = QFont(QStringLiteral("Liberation Sans"));
    g.body.setPointSizeF(doc.layout.fontSize);
    g.bold = g.body;
    g.bold.setBold(true);
    g.title = g.bold;
    g.title.setPointSizeF(doc.layout.fontSize * 1.6);
    const QFontMetricsF fm(g.body, device);
    const QFontMetricsF tm(g.title, device);
    // A fifth of the font height is added as spacing and the result rounded up: a height of 30.5
    // gives 36.6, so 37.
    g.lineH = std::ceil(fm.height() * 1.2);
    g.width = device->width();
    int chars = 0;
    for (const LayoutColumn& c : doc.layout.columns)
        chars += c.width;
    g.charW = fm.horizontalAdvance(QLatin1Char('0'));
    // A column is as wide as its characters, and never narrower than its bold heading and the
    // space around it; when they do not fit the page all shrink together.
    const QFontMetricsF bm(g.bold, device);
    QVector<double> widths;
    double total = 0;
    for (int i = 0; i < doc.layout.columns.size(); ++i) {
        // With a digit 10 units wide, a column of 12 characters takes 120; a bold heading of 130
        // needs 140 with its space, and the larger wins.
        const double w = std::max(doc.layout.columns[i].width * g.charW,
                                  doc.layout.columnHeadings
                                      ? bm.horizontalAdvance(doc.headings.value(i)) + g.charW
                                      : 0.0);
        widths.append(w);
        total += w;
    }
    // Only ever shrinks: 1200 units on a page of 1000 give a scale of 0.83, while 800 units stay
    // as they are and leave the right of the page blank.
    const double scale = total > g.width && total > 0 ? g.width / total : 1.0;
    // Cell padding and group indents are multiples of charW, so they have to shrink along with the
    // columns.
    if (chars > 0 && scale < 1.0)
        g.charW *= scale;
    double at = 0;
    for (double w : widths) {
        g.x.append(at);
        at += w * scale;
    }
    g.x.append(at);
    g.periodH = doc.layout.pageHeader && !doc.period.isEmpty() ? g.lineH : 0;
    // The sum must match what renderReport moves down before the first line: the title's box, the
    // period's line, and one and a half lines for the headings and their rule.
    g.headerH = (doc.layout.pageHeader ? std::ceil(tm.height() * 1.4) : 0) + g.periodH +
                (doc.layout.columnHeadings ? g.lineH * 1.5 : 0);
    // Two lines are kept free but the text uses only the lowest, which leaves a gap above it.
    g.footerH = doc.layout.pageFooter ? g.lineH * 2 : 0;
    // A height of 1000 with a header of 100, a footer of 60 and lines of 40 gives 21 lines. The
    // minimum of 1 keeps pagesFor from dividing by zero when the header and footer fill the page.
    g.linesPerPage = std::max(1, int((device->height() - g.headerH - g.footerH) / g.lineH));
    return g;
}

// Rounds up: 45 lines at 21 a page are (45 + 20) / 21 = 3 pages. An empty report counts as one
// line, so it still gets a page for its "No records." text.
int pagesFor(const ReportDocument& doc, const PageGeometry& g)
{
    const int n = std::max<int>(1, int(doc.lines.size()));
    return (n + g.linesPerPage - 1) / g.linesPerPage;
}

} // namespace

// Call this before pageCount or renderReport on the same device; both take the page as they find
// it.
void preparePageLayout(const ReportDocument& doc, QPagedPaintDevice* device)
{
    device->setPageSize(QPageSize(QPageSize::Letter));
    device->setPageOrientation(doc.layout.landscape ? QPageLayout::Landscape
                                                    : QPageLayout::Portrait);
    device->setPageMargins(doc.layout.marginsMm, QPageLayout::Millimeter);
}

// Uses the same measurements as renderReport, so on a device prepared the same way it matches the
// "of m" in the page footer.
int pageCount(const ReportDocument& doc, QPagedPaintDevice* device)
{
    return pagesFor(doc, geometry(doc, device));
}

// Draws every page in one pass, working down each with y. It returns false only when the painter
// cannot start on the device; error may be null.
bool renderReport(const ReportDocument& doc, QPagedPaintDevice* device, QString* error)
{
    QPainter p;
    if (!p.begin(device)) {
        if (error)
            *error = QStringLiteral("The page device cannot be drawn on.");
        return false;
    }
    const PageGeometry g = geometry(doc, device);
    const int pages = pagesFor(doc, g);
    // Taken once, so all pages carry the same date even if midnight passes during the run.
    const QString printed =
        QLocale::c().toString(QDate::currentDate(), QStringLiteral("MM/dd/yyyy"));
    const QVector<LayoutColumn>& cols = doc.layout.columns;
    const double pad = g.charW * 0.4;

    // A total line's label may run on over the empty cells up to the first total.
    int labelEnd = 1;
    while (labelEnd < cols.size() && !cols[labelEnd].total)
        ++labelEnd;
    // Stops at the shorter of the columns and the cells, so a line with few cells is fine. Text
    // too wide for its column is cut with an ellipsis instead of running into the next one.
    const auto drawCells = [&](double y, const QStringList& cells, bool label = false) {
        for (int c = 0; c < cols.size() && c < cells.size(); ++c) {
            const double w = (label && c == 0 ? g.x[labelEnd] : g.x[c + 1]) - g.x[c];
            const QRectF r(g.x[c] + pad / 2, y, w - pad, g.lineH);
            const QString t = p.fontMetrics().elidedText(cells[c], Qt::ElideRight, int(r.width()));
            // Headings sit over their values: right-aligned over numbers.
            p.drawText(r, (cols[c].align | Qt::AlignVCenter).toInt(), t);
        }
    };

    for (int page = 0; page < pages; ++page) {
        // The painter starts on a page of its own, so a break comes before every page except the
        // first; breaking after each would leave a blank sheet at the end.
        if (page > 0)
            device->newPage();
        double y = 0;
        if (doc.layout.pageHeader) {
            p.setFont(g.title);
            // Takes the other parts back out of headerH to recover the title's box, so this must
            // mirror the sum in geometry().
            const double h =
                g.headerH - g.periodH - (doc.layout.columnHeadings ? g.lineH * 1.5 : 0);
            p.drawText(QRectF(0, 0, g.width, h), Qt::AlignLeft | Qt::AlignTop, doc.title);
            p.setFont(g.body);
            p.drawText(QRectF(0, 0, g.width, h), Qt::AlignRight | Qt::AlignTop, printed);
            y = h;
            if (g.periodH > 0) {
                p.drawText(QRectF(0, y, g.width, g.periodH), Qt::AlignLeft | Qt::AlignVCenter,
                           doc.period);
                y += g.periodH;
            }
        }
        if (doc.layout.columnHeadings) {
            p.setFont(g.bold);
            drawCells(y, doc.headings);
            y += g.lineH;
            p.drawLine(QPointF(0, y + 1), QPointF(g.x.last(), y + 1));
            // Together with the line above this makes the 1.5 lines that geometry() reserved;
            // moving down further would push the last lines into the footer.
            y += g.lineH * 0.5;
        }
        const int from = page * g.linesPerPage;
        const int to = std::min<int>(int(doc.lines.size()), from + g.linesPerPage);
        if (doc.lines.isEmpty()) {
            p.setFont(g.body);
            p.drawText(QRectF(0, y, g.width, g.lineH), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("No records."));
        }
        for (int i = from; i < to; ++i) {
            const ReportLine& l = doc.lines[i];
            switch (l.kind) {
            case ReportLine::GroupHeader:
                p.setFont(g.bold);
                // Each level is indented by two characters, and the text may use the page's width
                // instead of the first column's.
                p.drawText(QRectF(l.level * g.charW * 2, y, g.width, g.lineH),
                           Qt::AlignLeft | Qt::AlignVCenter, l.cells.value(0));
                break;
            case ReportLine::Detail:
                p.setFont(g.body);
                drawCells(y, l.cells);
                break;
            case ReportLine::Subtotal:
            case ReportLine::GrandTotal:
                p.setFont(g.bold);
                // The rule above each total is drawn short by the padding at both ends, so rules
                // of neighbouring columns do not join up.
                for (int c = 0; c < cols.size(); ++c)
                    if (cols[c].total)
                        p.drawLine(QPointF(g.x[c] + pad, y), QPointF(g.x[c + 1] - pad, y));
                drawCells(y, l.cells, true);
                break;
            }
            // Every kind of line takes the same height, which linesPerPage relies on.
            y += g.lineH;
        }
        if (doc.layout.pageFooter) {
            p.setFont(g.body);
            p.drawText(QRectF(0, device->height() - g.lineH, g.width, g.lineH),
                       Qt::AlignHCenter | Qt::AlignVCenter,
                       QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages));
        }
    }
    p.end();
    return true;
}
