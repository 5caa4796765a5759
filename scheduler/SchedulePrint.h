#pragma once

#include "SchedulePersistence.h"

#include <QImage>
#include <QPageLayout>
#include <QStringList>
#include <optional>

class PageCanvas;
class QPrinter;

// The scheduler's printed reports: a shift template, one day or one week of the listed
// employees, as bars or as text. The page procedures draw on a PageCanvas in the page's own
// scale, so the preview and the printer get the same page.

enum class ReportType
{
    Template = 0,
    Day = 1,
    Week = 2
};

enum class ReportFormat
{
    Graphical = 0,
    Text = 1
};

struct PrintSettings
{
    ReportType type = ReportType::Day;
    ReportFormat format = ReportFormat::Graphical;
    bool landscape = true;
    bool twentyFour = true;
    // Bars and the week's seven columns only fit across the page.
    bool pageLandscape() const
    {
        return landscape || format == ReportFormat::Graphical || type == ReportType::Week;
    }
};

// What the pages show.
struct PrintData
{
    QString templateName; // empty: no template chosen, nothing printed
    ShiftRecord templ;
    std::optional<DateTime> date; // the day printed; its week's Sunday starts the week
    QStringList names;
    QVector<ShiftRecord> weeks; // each employee's schedule for that week
};

constexpr double kPrinterPoints = 12;
constexpr int kAllPages = -1;
const QString kPrintError =
    QStringLiteral("Printing Error!  You may not have a printer selected for you computer.");

// Reads the template with the ID (0: none), or the week of the date for the employees of the
// filter (0: all) with each one's own week or templates.
bool loadPrintData(SchedulePersistence& store, ReportType type, int templateId, int filter,
                   std::optional<DateTime> date, PrintData& out);

// Employees per page of the report; 0 for the template.
int nRowsPerPage(const PrintSettings& s);
// Pages of the report: 0 when a day or week report has nothing to list.
int nPrintPages(const PrintSettings& s, const PrintData& d);

// Draws one page (clamped to the pages that exist) and returns its number, or with kAllPages
// draws every page, a new page between two, and returns how many (-1: a page was refused).
int PrintStuff(PageCanvas& c, const PrintSettings& s, const PrintData& d, double size,
               int page = kAllPages);
void PrintGTemplate(PageCanvas& c, const PrintSettings& s, const PrintData& d, double size);
void PrintTTemplate(PageCanvas& c, const PrintSettings& s, const PrintData& d, double size);
void PrintGDay(PageCanvas& c, const PrintSettings& s, const PrintData& d, double size, int page);
void PrintTDay(PageCanvas& c, const PrintSettings& s, const PrintData& d, double size, int page);
void PrintTWeek(PageCanvas& c, const PrintSettings& s, const PrintData& d, double size, int page);

// The text forms of the pages: "16:00", "04:00 PM", and the week's narrow " 4:00P"; an end at
// midnight is the day's end, "24:00", "12:00 AM" or "12:00A".
QString sPrintTime(int secs, bool twentyFour, bool end = false);
QString sWeekTime(int secs, bool twentyFour, bool end = false);
// The name shortened from its end until it is at most limit units wide.
QString sFitName(const PageCanvas& c, const QString& name, double limit);

// Letter paper with a quarter inch of margin, as the preview shows it and "Save as PDF" writes.
QPageLayout printLayout(bool landscape);
// The whole sheet at 96 dots per inch times zoom (1 = 100%), the page drawn with the point size
// 12 times zoom; page is clamped to the pages that exist.
QImage previewImage(const PrintSettings& s, const PrintData& d, double zoom, int& page);
// Every page on the printer in the report's orientation; false when it cannot be started.
bool printReport(QPrinter& printer, const PrintSettings& s, const PrintData& d);
// The title a printed or saved schedule carries.
QString printTitle(const PrintSettings& s, const PrintData& d);
// Every page as a PDF file, replacing path only once the whole file is written.
bool writeReportPdf(const QString& path, const PrintSettings& s, const PrintData& d,
                    QString* error = nullptr);
