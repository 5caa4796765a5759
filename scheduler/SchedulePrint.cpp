/*
 * Turns stored schedules into printed pages: a template, one day or one week, drawn on a
 * PageCanvas for the screen preview, a printer or a PDF. loadPrintData first fills a PrintData
 * from the store; after that nothing here reads the database, and the drawing depends on that data
 * and the PrintSettings alone. PrintStuff sets the page scale, works out the page count and passes
 * each page to the drawing routine for the report type. Those routines share one layout-unit grid
 * and hand the font on to one another through the canvas, so a routine that changes it sets it
 * back. The three outputs differ in the rectangle, font size and new-page callback they supply.
 */
#include "SchedulePrint.h"

#include "PageCanvas.h"
#include "PagedOutput.h"
#include "TypedInput.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace {

const QString kTimes = QStringLiteral("Times New Roman");
const QString kCourier = QStringLiteral("Courier New");
const QColor kGrey(128, 128, 128);

// Width and height of the page in layout units, the units of the coordinates in the drawing
// routines below. Changing a value moves and resizes what is drawn and also changes nRowsPerPage,
// which is derived from the height.
QSizeF pageScale(bool landscape)
{
    return landscape ? QSizeF(130, 42) : QSizeF(100, 55);
}

// A shift's bar as quarter hours from 00:00 (midnight ending the day at 96); nothing where the
// day has no such shift.
std::optional<std::pair<double, double>> barUnits(const ShiftRecord& r, int day, int shift)
{
    // Dividing minutes by 15 gives quarter hours, and the graphical pages use one unit per quarter
    // hour, so the result is added directly to the x of midnight. A shift from 08:30 to 17:00
    // gives 34 and 68.
    const auto m = shiftMinutes(r.in(day, shift), r.out(day, shift));
    if (!m)
        return std::nullopt;
    return std::pair{m->start / 15.0, m->end / 15.0};
}

// On the 12-hour clock hours 0 and 12 both show as 12: 0 gives "12am", 12 gives "12pm" and 13
// gives "1pm".
QString hourCaption(int h, bool twentyFour)
{
    if (twentyFour)
        return QStringLiteral("%1:00").arg(h);
    const int n = h % 12 == 0 ? 12 : h % 12;
    return QStringLiteral("%1%2").arg(n).arg(h < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

// The hour captions of a graphical page: hour h at x0 + 4h, two-digit numbers half a unit left.
void hourCaptions(PageCanvas& c, const PrintSettings& s, double size, double x0, double y)
{
    // Captions are two thirds of the page's size so that 24 of them fit four units apart. The
    // regular Times font at full size is set again at the end, which is what callers draw with
    // next.
    c.setFont(kTimes, size * 4 / 6, false);
    for (int h = 0; h < 24; ++h) {
        const int n = s.twentyFour ? h : (h % 12 == 0 ? 12 : h % 12);
        c.text(x0 + 4 * h - (n >= 10 ? 0.5 : 0), y, hourCaption(h, s.twentyFour));
    }
    c.setFont(kTimes, size, false);
}

// Text in a row whose bottom line is at bottom: its descenders clear the line, and so does the
// baseline the lines would otherwise strike through.
void rowText(PageCanvas& c, double x, double bottom, const QString& text)
{
    // The text is placed by its top, so its height is taken off the row's bottom line. Set the
    // font before calling, since the height is measured here.
    c.text(x, bottom - 0.04 - c.textHeight(), text);
}

// Draws a bold heading one sixth larger than the page's size and leaves the canvas in regular
// Times at that size, ready for the rows.
void title(PageCanvas& c, double x, double y, const QString& text, double size)
{
    c.setFont(kTimes, size * 7 / 6, true);
    c.text(x, y, text);
    c.setFont(kTimes, size, false);
}

// Pages count from 0 in the code and from 1 on paper.
void pageNumber(PageCanvas& c, double x, double y, int page)
{
    c.text(x, y, QStringLiteral("Page %1").arg(page + 1));
}

// dayOfWeek() counts from 1 at Sunday, while dayName() and the shift days count from 0, hence the
// subtraction.
QString dayTitle(const DateTime& d)
{
    return QStringLiteral("Schedule for ") + DateFormat::dayName(d.dayOfWeek() - 1) +
           QStringLiteral(", ") + DateFormat::shortDate(d);
}

// The rows [first, end) of a day or week page.
std::pair<int, int> pageRows(const PrintSettings& s, const PrintData& d, int page)
{
    // With 45 rows a page and 70 names, page 0 is [0, 45) and page 1 is [45, 70). The page must be
    // within the report's count: beyond it, first would pass end.
    const int per = nRowsPerPage(s);
    const int first = page * per;
    return {first, qMin(int(d.names.size()), first + per)};
}

} // namespace

// Returns false when the week or the templates cannot be read. Having nothing to print, because no
// template or date is chosen or the template has gone, is a success that leaves the data empty,
// and the drawing routines then draw nothing.
bool loadPrintData(SchedulePersistence& store, ReportType type, int templateId, int filter,
                   std::optional<DateTime> date, PrintData& out)
{
    out = PrintData{};
    QHash<int, ShiftRecord> templates;
    if (type == ReportType::Template) {
        if (templateId == 0)
            return true;
        if (!store.readTemplates(templates))
            return false;
        const auto t = templates.constFind(templateId);
        if (t == templates.constEnd())
            return true; // gone since the list was read: nothing to print
        // The shifts and the name come from separate reads. If the name is not found it stays
        // empty, and the template pages draw nothing without a name.
        for (const TemplateEntry& e : store.templates(false))
            if (e.id == templateId)
                out.templateName = e.name;
        out.templ = *t;
        return true;
    }
    if (!date)
        return true;
    out.date = date->datePart();
    const DateTime sunday = dWeekStartDate(*out.date);
    QVector<SchedulePersistence::Loaded> rows;
    if (!store.readWeek(sunday, filter, rows) || !store.readTemplates(templates))
        return false;
    // The week is resolved as the editor shows it: an employee's own row for the week, else the
    // templates by week parity.
    const WeekParity parity(sunday);
    // names and weeks run in parallel: index i is the same employee in both, and the day and week
    // pages rely on that.
    out.names.reserve(rows.size());
    out.weeks.reserve(rows.size());
    for (const SchedulePersistence::Loaded& r : rows) {
        out.names << r.employee.name;
        out.weeks << displayedWeek(r, parity, templates);
    }
    return true;
}

// Ten units of the height are kept for the heading and the page number. A day row takes one unit,
// so a height of 55 gives 45 rows and 42 gives 32; a week row takes two, one per shift, so 42
// gives 16. Templates have no employee rows, so callers must not divide by their 0.
int nRowsPerPage(const PrintSettings& s)
{
    const double height = pageScale(s.pageLandscape()).height();
    switch (s.type) {
    case ReportType::Template:
        return 0;
    case ReportType::Day:
        return int(height) - 10;
    case ReportType::Week:
        return (int(height) - 10) / 2;
    }
    return 0;
}

// A template counts as one page even when none is loaded, and that page stays blank. A day or week
// without a date or employees has no pages.
int nPrintPages(const PrintSettings& s, const PrintData& d)
{
    if (s.type == ReportType::Template)
        return 1;
    if (!d.date || d.names.isEmpty())
        return 0;
    const int per = nRowsPerPage(s);
    // Rounds up, so a partly filled last page counts: 46 names at 45 a page give (46 + 44) / 45 =
    // 2.
    return (int(d.names.size()) + per - 1) / per;
}

QString sPrintTime(int secs, bool twentyFour, bool end)
{
    // Seconds are dropped and the minute wraps within the day, so 86400 seconds becomes 0. As a
    // shift's end that 0 is passed on as 1440, the midnight that closes the day; as a start it
    // stays 0.
    const int minutes = secs / 60 % 1440;
    return shiftTimeText(end && minutes == 0 ? 1440 : minutes, twentyFour);
}

QString sWeekTime(int secs, bool twentyFour, bool end)
{
    QString t = sPrintTime(secs, twentyFour, end);
    // Relies on the 12-hour text having a two-digit hour and its AM or PM letter at index 6: five
    // characters of time plus that letter, without the space.
    if (!twentyFour)
        t = t.left(5) + t.at(6); // "08:30A"
    // A blank replaces the leading zero rather than removing it, so times keep their width and
    // line up in the fixed-width font: "08:30A" becomes " 8:30A".
    if (t.startsWith(QLatin1Char('0')))
        t[0] = QLatin1Char(' ');
    return t;
}

// Cuts characters off the end until the name fits limit, in layout units, with no mark for the
// cut. It measures in the canvas's current font, so the font that will draw the name must already
// be set.
QString sFitName(const PageCanvas& c, const QString& name, double limit)
{
    QString n = name;
    while (!n.isEmpty() && c.textWidth(n) > limit)
        n.chop(1);
    return n;
}

// Draws one page, or the whole report for kAllPages. For one page it returns the page actually
// drawn after clamping, so a caller can correct its own number; for the whole report it returns
// the page count, or -1 when a new page could not be started.
int PrintStuff(PageCanvas& c, const PrintSettings& s, const PrintData& d, double size, int page)
{
    const QSizeF scale = pageScale(s.pageLandscape());
    c.setScale(scale.width(), scale.height());
    c.setFont(kTimes, size, false);
    const int pages = nPrintPages(s, d);
    auto draw = [&](int p) {
        const bool graphical = s.format == ReportFormat::Graphical;
        switch (s.type) {
        case ReportType::Template:
            graphical ? PrintGTemplate(c, s, d, size) : PrintTTemplate(c, s, d, size);
            break;
        case ReportType::Day:
            graphical ? PrintGDay(c, s, d, size, p) : PrintTDay(c, s, d, size, p);
            break;
        case ReportType::Week:
            // The week report has a text form only, so the format setting makes no difference
            // here.
            PrintTWeek(c, s, d, size, p);
            break;
        }
    };
    if (page != kAllPages) {
        // With 3 pages a request for page 5 gives 2. With none the result is 0 and nothing is
        // drawn.
        page = qBound(0, page, qMax(0, pages - 1));
        if (pages > 0)
            draw(page);
        return page;
    }
    for (int p = 0; p < pages; ++p) {
        // A new page is started between pages, not before the first or after the last, so no blank
        // sheet is added.
        if (p > 0 && !c.newPage())
            return -1;
        draw(p);
    }
    return pages;
}

void PrintGTemplate(PageCanvas& c, const PrintSettings& s, const PrintData& d, double size)
{
    if (d.templateName.isEmpty())
        return;
    c.setFont(kTimes, size, true);
    c.text(8, 5, QStringLiteral("Schedule Template:  ") + d.templateName);
    c.setFont(kTimes, size, false);
    for (int day = 0; day < 7; ++day) {
        rowText(c, 8, day + 9.8, DateFormat::dayName(day));
        for (int k = 1; k <= 2; ++k) {
            // The hour grid starts at x 21, so 08:30 to 17:00 is a box from 55 to 89. Boxes are
            // drawn before the vertical lines so that the grid stays visible across them.
            if (const auto bar = barUnits(d.templ, day, k))
                c.box(21 + bar->first, day + 8.8, 21 + bar->second, day + 9.8, kGrey);
        }
        c.line(8, day + 8.8, 117, day + 8.8);
    }
    c.line(8, 15.8, 117, 15.8);
    for (int h = 0; h <= 24; ++h) {
        c.line(4 * h + 21, 8, 4 * h + 21, 15.8, 2);
        // Two units after the hour line is the half hour. There is none after hour 24, which is
        // the right edge at 117.
        if (h < 24)
            c.line(4 * h + 23, 8.8, 4 * h + 23, 15.8, 1, kGrey);
    }
    // Starts one unit left of the grid's 21, so that a caption sits around its hour line.
    hourCaptions(c, s, size, 20, 7.3);
}

void PrintTTemplate(PageCanvas& c, const PrintSettings& s, const PrintData& d, double size)
{
    if (d.templateName.isEmpty())
        return;
    // 24-hour times are shorter, so they start four units further right in the same columns.
    const double a = s.twentyFour ? 4 : 0;
    title(c, 8, 5, QStringLiteral("Schedule Template:  ") + d.templateName, size);
    c.setFont(kTimes, size, true);
    rowText(c, 8, 8.8, QStringLiteral("   Day   "));
    rowText(c, 30, 8.8, QStringLiteral("Shift 1"));
    rowText(c, 55, 8.8, QStringLiteral("Shift 2"));
    c.setFont(kTimes, size, false);
    c.line(8, 8.9, 73, 8.9);
    for (double x : {21.0, 47.0, 73.0})
        c.line(x, 8, x, 15.8);
    for (int day = 0; day < 7; ++day) {
        rowText(c, 8, day + 9.8, DateFormat::dayName(day));
        for (int k = 1; k <= 2; ++k) {
            const std::optional<int> in = d.templ.in(day, k);
            if (!in)
                continue;
            // Puts shift 1 at x 25 and shift 2 at 51, inside the columns that begin at 21 and 47.
            // A missing end is read as 0, which prints as the midnight closing the day.
            rowText(c, 26 * k + a - 1, day + 9.8,
                    sPrintTime(*in, s.twentyFour) + QStringLiteral(" - ") +
                        sPrintTime(d.templ.out(day, k).value_or(0), s.twentyFour, true));
        }
        c.line(8, day + 8.8, 73, day + 8.8);
    }
    c.line(8, 15.8, 73, 15.8);
}

void PrintGDay(PageCanvas& c, const PrintSettings& s, const PrintData& d, double size, int page)
{
    if (!d.date || d.names.isEmpty())
        return;
    const int weekday = d.date->dayOfWeek() - 1;
    title(c, 5, 3, dayTitle(*d.date), size);
    c.line(5, 6.8, 124, 6.8);
    for (int h = 0; h <= 24; ++h)
        c.line(4 * h + 28, 6, 4 * h + 28, 7, 2);
    const auto [first, end] = pageRows(s, d, page);
    for (int i = first; i < end; ++i) {
        const double r = i - first;
        const ShiftRecord& w = d.weeks[i];
        // 23 units is the space from the name's x of 5 to the first hour line at 28.
        rowText(c, 5, r + 7.8, sFitName(c, d.names[i], 23));
        for (int k = 1; k <= 2; ++k) {
            if (const auto bar = barUnits(w, weekday, k))
                c.box(28 + bar->first, r + 6.8, 28 + bar->second, r + 7.8, kGrey);
        }
        c.line(5, r + 7.8, 124, r + 7.8);
        for (int h = 0; h <= 24; ++h) {
            // The grid is drawn row by row after the row's bars, so it reaches down only as far as
            // there are employees.
            c.line(4 * h + 28, r + 6.8, 4 * h + 28, r + 7.8, 2);
            if (h < 24)
                c.line(4 * h + 30, r + 6.8, 4 * h + 30, r + 7.8, 1, kGrey);
        }
    }
    hourCaptions(c, s, size, 27, 5.3);
    pageNumber(c, 5, 40, page);
}

void PrintTDay(PageCanvas& c, const PrintSettings& s, const PrintData& d, double size, int page)
{
    if (!d.date || d.names.isEmpty())
        return;
    const int weekday = d.date->dayOfWeek() - 1;
    const double a = s.twentyFour ? 4 : 0;
    const double height = pageScale(s.pageLandscape()).height();
    title(c, 8, 3, dayTitle(*d.date), size);
    c.setFont(kTimes, size, true);
    rowText(c, 8, 5.8, QStringLiteral("Name"));
    rowText(c, 40, 5.8, QStringLiteral("Shift 1"));
    rowText(c, 65, 5.8, QStringLiteral("Shift 2"));
    c.setFont(kTimes, size, false);
    c.line(8, 5.9, 83, 5.9);
    for (double x : {31.0, 57.0, 83.0})
        c.line(x, 5, x, 6);
    const auto [first, end] = pageRows(s, d, page);
    for (int i = first; i < end; ++i) {
        const double r = i - first;
        const ShiftRecord& w = d.weeks[i];
        rowText(c, 8, r + 6.8, sFitName(c, d.names[i], 23));
        // Times use a fixed-width font so that they line up from row to row. Times New Roman is
        // set again at the end of the row, because the next name is measured and drawn in it.
        c.setFont(kCourier, size, false);
        for (int k = 1; k <= 2; ++k) {
            const std::optional<int> in = w.in(weekday, k);
            if (!in)
                continue;
            rowText(c, 26 * (k - 1) + 32.5 + a, r + 6.8,
                    sPrintTime(*in, s.twentyFour) + QStringLiteral(" - ") +
                        sPrintTime(w.out(weekday, k).value_or(0), s.twentyFour, true));
        }
        c.line(8, r + 5.8, 83, r + 5.8);
        for (double x : {31.0, 57.0, 83.0})
            c.line(x, r + 5.8, x, r + 6.8);
        c.setFont(kTimes, size, false);
    }
    // Rows draw just their top line, so the last one is closed here.
    c.line(8, (end - first) + 5.8, 83, (end - first) + 5.8);
    pageNumber(c, 5, height - 2, page);
}

void PrintTWeek(PageCanvas& c, const PrintSettings& s, const PrintData& d, double size, int page)
{
    if (!d.date || d.names.isEmpty())
        return;
    // 12-hour times carry an extra letter and need the smaller size to fit half a column: a size
    // of 12 gives 9 for them and 10 for 24-hour times.
    const double timeSize = std::round(s.twentyFour ? size * 5 / 6 : size * 3 / 4);
    // Times start clear of their column's line on either clock.
    const double b = s.twentyFour ? 1 : 0.5;
    const DateTime sunday = dWeekStartDate(*d.date);
    const double height = pageScale(true).height();
    title(c, 5, 2, QStringLiteral("Schedule for the week of ") + DateFormat::shortDate(sunday),
          size);
    c.setFont(kTimes, size, true);
    rowText(c, 5, 5.8, QStringLiteral("Name"));
    const double dayX[] = {30, 43, 57, 70, 85, 100, 113};
    for (int i = 0; i < 7; ++i) {
        rowText(c, dayX[i], 4.8, DateFormat::dayName(i));
        // The date starts at its place when it fits its column; a long local date form moves
        // left, and then gets smaller, rather than run over the column's lines.
        const QString date = DateFormat::shortDate(sunday.addDays(i));
        const double room = 13; // from just after its left line to just before the next
        double wide = c.textWidth(date);
        if (wide > room) {
            c.setFont(kTimes, size * room / wide, true);
            wide = room;
        }
        // Column i runs from 14i + 26 to 14i + 40. A date 8 units wide starts at its usual 14i +
        // 30; one 11 wide starts at 14i + 28.5 and ends just before the next line; one shrunk to
        // 13 starts at 14i + 26.5.
        rowText(c, std::clamp(14 * i + 39.5 - wide, 14 * i + 26.5, 14 * i + 30.0), 5.8, date);
        // Undoes any shrinking before the next day's name is drawn and its date measured.
        c.setFont(kTimes, size, true);
    }
    c.setFont(kTimes, size, false);
    c.line(5, 5.9, 124, 5.9);
    for (int i = 0; i <= 7; ++i)
        c.line(14 * i + 26, 5, 14 * i + 26, 7);
    const auto [first, end] = pageRows(s, d, page);
    for (int i = first; i < end; ++i) {
        const double r = i - first;
        const ShiftRecord& w = d.weeks[i];
        // Placed by its top within the two-unit row, so the name stands between the two shift
        // lines. The 21 units end at the first column line, 26.
        c.text(5, 2 * r + 6.5, sFitName(c, d.names[i], 21));
        c.setFont(kCourier, timeSize, false);
        for (int k = 0; k < 7; ++k) {
            for (int sh = 1; sh <= 2; ++sh) {
                const std::optional<int> in = w.in(k, sh);
                if (!in)
                    continue;
                // Shift 1 ends on 2r + 6.8 and shift 2 on 2r + 7.8, so a second shift keeps the
                // lower line even when the first is absent.
                const double bottom = 2 * r + sh + 5.8;
                rowText(c, 14 * k + 26 + b, bottom,
                        sWeekTime(*in, s.twentyFour) + QStringLiteral(" -"));
                rowText(c, 14 * k + 33.5 + b, bottom,
                        sWeekTime(w.out(k, sh).value_or(0), s.twentyFour, true));
            }
        }
        c.line(5, 2 * r + 5.8, 124, 2 * r + 5.8);
        for (int x = 0; x <= 7; ++x)
            c.line(14 * x + 26, 2 * r + 5.8, 14 * x + 26, 2 * r + 7.8);
        c.setFont(kTimes, size, false);
    }
    c.line(5, 2 * (end - first) + 5.8, 124, 2 * (end - first) + 5.8);
    pageNumber(c, 5, height - 2, page);
}

QPageLayout printLayout(bool landscape)
{
    return QPageLayout(QPageSize(QPageSize::Letter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch);
}

// Draws one page on an image of the whole sheet, margins included. page is both input and result:
// a negative value starts at page 0, and the caller gets back the page that was drawn.
QImage previewImage(const PrintSettings& s, const PrintData& d, double zoom, int& page)
{
    const QPageLayout layout = printLayout(s.pageLandscape());
    // At zoom 1 a portrait Letter sheet of 612 by 792 points becomes 816 by 1056 pixels.
    const double px = zoom * 96.0 / 72.0; // pixels per point of the sheet
    const QRectF full = layout.fullRectPoints();
    QImage image(qRound(full.width() * px), qRound(full.height() * px),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(3780); // 96 dots per inch, so points map as on the screen
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    const QRectF paint = layout.paintRectPoints();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The image begins at the sheet's corner, so the printable area has to be offset by the
    // margins.
    PainterCanvas canvas(p, QRectF(paint.topLeft() * px, paint.size() * px));
    // The image's dots per inch stay fixed, so the font size must take the zoom itself to grow
    // with the page.
    page = PrintStuff(canvas, s, d, kPrinterPoints * zoom, page < 0 ? 0 : page);
    return image;
}

namespace {

bool paintAll(QPagedPaintDevice& device, QPainter& p, const PrintSettings& s, const PrintData& d,
              int resolution)
{
    const QRect paint = device.pageLayout().paintRectPixels(resolution);
    // On a printer or PDF writer the painter's origin is already the corner of the printable area,
    // so the rectangle starts at 0, 0. Its size must be in the device's own resolution, or the
    // page would be scaled wrongly.
    PainterCanvas canvas(p, QRectF(QPointF(0, 0), paint.size()),
                         [&device] { return device.newPage(); });
    return PrintStuff(canvas, s, d, kPrinterPoints) >= 0;
}

} // namespace

bool printReport(QPrinter& printer, const PrintSettings& s, const PrintData& d)
{
    // Set before painting begins, so that the first page already has the orientation. The paper
    // size stays the printer's own.
    printer.setPageOrientation(s.pageLandscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPainter p;
    if (!p.begin(&printer))
        return false;
    const bool ok = paintAll(printer, p, s, d, printer.resolution());
    // end() comes first so that it runs even when drawing failed; success needs both.
    return p.end() && ok;
}

QString printTitle(const PrintSettings& s, const PrintData& d)
{
    // A day or week without a date also falls through to the template title.
    if (s.type == ReportType::Template || !d.date)
        return QStringLiteral("Schedule Template:  ") + d.templateName;
    if (s.type == ReportType::Week)
        return QStringLiteral("Schedule for the week of ") +
               DateFormat::shortDate(dWeekStartDate(*d.date));
    return dayTitle(*d.date);
}

bool writeReportPdf(const QString& path, const PrintSettings& s, const PrintData& d, QString* error)
{
    return writePdf(
        path, printTitle(s, d),
        [&s, &d](QPdfWriter& writer, QString* why) {
            // Resolution and layout are set before the painter starts, because paintAll derives
            // its pixel rectangle from both.
            writer.setResolution(600);
            writer.setPageLayout(printLayout(s.pageLandscape()));
            QPainter p;
            if (!p.begin(&writer)) {
                *why = QStringLiteral("The PDF could not be started.");
                return false;
            }
            const bool ok = paintAll(writer, p, s, d, writer.resolution());
            return p.end() && ok;
        },
        error);
}
