// The schedule page procedures on the recording canvas: pages and rows per page, the time
// texts, bar positions and cut names, and real PDF files written from them.
#include "RecordingCanvas.h"
#include "SchedulePrint.h"
#include "TestMain.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

// Small schedules and print settings go through PrintStuff onto a RecordingCanvas, and the checks
// read back the calls that canvas kept: texts, lines and boxes with their page, place and font.
// PrintStuff fills a canvas with every page or, given a page index, with that page alone. The PDF
// checks go through writeReportPdf instead and read the file from a temporary folder. Each test
// builds its own data and canvas, so the tests can run in any order. The two enums are declared as
// metatypes here, outside the unnamed namespace, so that they can travel through the QTest data
// columns.
Q_DECLARE_METATYPE(ReportType)
Q_DECLARE_METATYPE(ReportFormat)

namespace {

// Seconds since midnight, the unit of the shift records: secs(16, 30) is 16 * 3600 + 30 * 60 =
// 59400. Midnight is 0 whether it starts or ends a shift, so the tests pass a plain 0 for an end
// at midnight.
int secs(int h, int m)
{
    return h * 3600 + m * 60;
}

// n employees "Emp 00", ... for the week of Monday 12 Jan 2026, each given the shift on Monday.
PrintData people(int n, int in = secs(8, 0), int out = secs(16, 30))
{
    // Names and weeks grow together in the loop, so index i means the same employee in both lists.
    // The template part is left as PrintData makes it, and tests that print a template fill it
    // themselves.
    PrintData d;
    d.date = DateTime::fromDate(2026, 1, 12);
    for (int i = 0; i < n; ++i) {
        // The number is padded to two digits, 7 giving "Emp 07", so the names have one length up
        // to 99 and stay well under the lengths at which the pages cut a name.
        d.names << QStringLiteral("Emp %1").arg(i, 2, 10, QLatin1Char('0'));
        ShiftRecord r;
        // The first index is the day with Sunday as 0, so 1 is Monday, and the second is the
        // shift, counted from 1. The second shift is not set.
        r.in(1, 1) = in;
        r.out(1, 1) = out;
        d.weeks << r;
    }
    return d;
}

PrintSettings settings(ReportType type, ReportFormat format, bool landscape = true,
                       bool twentyFour = true)
{
    // The two defaulted arguments give a landscape page with 24-hour times, so a test names them
    // where its result depends on them.
    PrintSettings s;
    s.type = type;
    s.format = format;
    s.landscape = landscape;
    s.twentyFour = twentyFour;
    return s;
}

// The employee names each page carries.
QVector<int> namesPerPage(const RecordingCanvas& c, const PrintData& d)
{
    // One counter for each page the canvas counted, so a page without names shows as 0 instead of
    // going missing. An empty schedule gives {0}: the canvas counts one page even though nothing
    // is drawn on it.
    QVector<int> out(c.pages, 0);
    // The whole text must equal a name, so titles and times do not count, and neither would a name
    // that was cut. The page number is used as an index and therefore has to start at 0.
    for (const RecordingCanvas::Call& t : c.of(RecordingCanvas::Text))
        if (d.names.contains(t.text))
            ++out[t.page];
    return out;
}

int pdfPages(const QByteArray& pdf)
{
    // Counts page objects in the raw file. The character after "/Page" must not be an s, or the
    // page tree's "/Type /Pages" would count as one page more. Latin-1 turns every byte into one
    // character, so compressed streams in the file do no harm to the search.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(pdf).count(page));
}

} // namespace

class TestSchedulePrint : public QObject
{
    Q_OBJECT
private slots:
    // Each page holds its share of the employees; the preview keeps to the pages that exist.
    void pagesHoldTheirRows_data()
    {
        // QFETCH looks a column up by this name and type, so both have to agree with the fetches
        // in the test function, and the values of each row follow in the order of the columns.
        QTest::addColumn<ReportType>("type");
        QTest::addColumn<ReportFormat>("format");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("employees");
        QTest::addColumn<QVector<int>>("perPage");
        const auto day = ReportType::Day;
        const auto g = ReportFormat::Graphical;
        const auto t = ReportFormat::Text;
        // 32 employees fill a page of bars exactly, and the next row's 33rd opens a second page
        // with one name on it.
        QTest::newRow("bars 32") << day << g << true << 32 << QVector<int>{32};
        QTest::newRow("bars 33") << day << g << true << 33 << QVector<int>{32, 1};
        // Bars only fit across the page, whatever the orientation says.
        QTest::newRow("bars portrait 33") << day << g << false << 33 << QVector<int>{32, 1};
        QTest::newRow("text portrait 46") << day << t << false << 46 << QVector<int>{45, 1};
        // The week page takes 16 employees with landscape on here and off in the next row, where
        // 33 become 16 + 16 + 1.
        QTest::newRow("week 16") << ReportType::Week << t << true << 16 << QVector<int>{16};
        QTest::newRow("week 33") << ReportType::Week << t << false << 33 << QVector<int>{16, 16, 1};
        // The single 0 stands for the canvas's one blank page. The test expects PrintStuff itself
        // to report 0 pages in this case.
        QTest::newRow("nobody") << day << t << true << 0 << QVector<int>{0};
    }
    void pagesHoldTheirRows()
    {
        QFETCH(ReportType, type);
        QFETCH(ReportFormat, format);
        QFETCH(bool, landscape);
        QFETCH(int, employees);
        QFETCH(QVector<int>, perPage);
        const PrintSettings s = settings(type, format, landscape);
        const PrintData d = people(employees);
        RecordingCanvas all;
        // Without a page argument all pages are drawn and the result is their number. With one, as
        // further down, the result is the index of the page that was drawn.
        const int pages = PrintStuff(all, s, d, kPrinterPoints);
        QCOMPARE(pages, employees == 0 ? 0 : perPage.size());
        QCOMPARE(namesPerPage(all, d), perPage);
        if (employees == 0)
            QVERIFY(all.calls.isEmpty());
        // The expected width follows pageLandscape() and not the landscape flag, because the
        // portrait bars row is still laid out across the page, 130 units wide instead of 100.
        QCOMPARE(all.scaleWidth, s.pageLandscape() ? 130.0 : 100.0);

        // One page at a time, beyond the last page showing the last one.
        RecordingCanvas one;
        // Page 99 falls back to the last page and its index comes back counted from 0: 33 bars
        // make two pages, so the result is 1. For nobody the result is 0.
        QCOMPARE(PrintStuff(one, s, d, 3, 99), qMax(0, perPage.size() - 1));
        // This canvas holds just the page that was asked for, so its list has one entry, the last
        // page's share: {1} for 33 bars.
        QCOMPARE(namesPerPage(one, d), QVector<int>{perPage.last()});
        // The printed number counts from 1, so the page with index 1 carries "Page 2".
        if (employees > 0)
            QVERIFY(one.findText(QStringLiteral("Page %1").arg(perPage.size())));
    }

    void timeTexts_data()
    {
        // Each time is checked in two forms. The page form fills the hour with a zero, and the
        // week form fills it with a blank and shortens AM and PM to one letter, which keeps the
        // texts of a column equally long.
        QTest::addColumn<int>("time");
        QTest::addColumn<bool>("twentyFour");
        QTest::addColumn<bool>("end");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("week");
        QTest::newRow("08:00 12h") << secs(8, 0) << false << false << "08:00 AM"
                                   << " 8:00A";
        QTest::newRow("16:30 12h") << secs(16, 30) << false << false << "04:30 PM"
                                   << " 4:30P";
        // Hour 0 and hour 12 both read 12 on the 12-hour clock and differ in the AM or PM alone,
        // so a plain remainder by 12 would print 0 in both rows.
        QTest::newRow("midnight 12h") << 0 << false << false << "12:00 AM"
                                      << "12:00A";
        QTest::newRow("noon 12h") << secs(12, 0) << false << false << "12:00 PM"
                                  << "12:00P";
        QTest::newRow("08:00 24h") << secs(8, 0) << true << false << "08:00"
                                   << " 8:00";
        QTest::newRow("16:30 24h") << secs(16, 30) << true << false << "16:30"
                                   << "16:30";
        QTest::newRow("midnight 24h") << 0 << true << false << "00:00"
                                      << " 0:00";
        // An end at midnight is the day's end, on the page as where it was typed.
        QTest::newRow("end at midnight 24h") << 0 << true << true << "24:00"
                                             << "24:00";
        QTest::newRow("end at midnight 12h") << 0 << false << true << "12:00 AM"
                                             << "12:00A";
        // The end flag changes nothing but a time of 0: 23:45 reads the same with it as without.
        QTest::newRow("end before midnight 24h") << secs(23, 45) << true << true << "23:45"
                                                 << "23:45";
    }
    void timeTexts()
    {
        QFETCH(int, time);
        QFETCH(bool, twentyFour);
        QFETCH(bool, end);
        QFETCH(QString, page);
        QFETCH(QString, week);
        QCOMPARE(sPrintTime(time, twentyFour, end), page);
        QCOMPARE(sWeekTime(time, twentyFour, end), week);
    }

    // Monday's 08:00-16:30 on the week page: In with " -" and Out in their columns, the
    // narrower 12-hour times one unit further left and in a smaller font.
    void weekCells_data()
    {
        QTest::addColumn<bool>("twentyFour");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("points");
        // Monday's column starts at 14 * 1 + 26 = 40, so both In positions, 40.5 and 41.0, lie
        // just inside its left line.
        QTest::newRow("12h") << false << " 8:00A -"
                             << " 4:30P" << 40.5 << 9.0;
        QTest::newRow("24h") << true << " 8:00 -"
                             << "16:30" << 41.0 << 10.0;
    }
    void weekCells()
    {
        QFETCH(bool, twentyFour);
        QFETCH(QString, in);
        QFETCH(QString, out);
        QFETCH(double, x);
        QFETCH(double, points);
        RecordingCanvas c;
        PrintStuff(c, settings(ReportType::Week, ReportFormat::Text, true, twentyFour), people(1),
                   kPrinterPoints, 0);
        const RecordingCanvas::Call* i = c.findText(in);
        const RecordingCanvas::Call* o = c.findText(out);
        // Both pointers are used below, and findText gives null when the text is not on the page,
        // so this check has to come first.
        QVERIFY(i && o);
        QCOMPARE(i->x1, x);
        // Out starts 7.5 units to the right of In in either clock form: at 48.0 for 12-hour times
        // and at 48.5 for 24-hour ones.
        QCOMPARE(o->x1, x + 7.5);
        // The first of the employee's two lines, clear of the row's top and bottom.
        QVERIFY(i->y1 >= 5.8 - 0.05 && i->y1 + RecordingCanvas::height(*i) <= 6.8);
        QCOMPARE(i->family, QStringLiteral("Courier New"));
        QCOMPARE(i->points, points);
        // The title names the week by its Sunday, so the schedule for Monday 12 January is headed
        // with the 11th.
        QVERIFY(c.findText(QStringLiteral("Schedule for the week of ") +
                           DateFormat::shortDate(DateTime::fromDate(2026, 1, 11))));
    }

    // The dates over the week's columns keep between the column's lines, however long the
    // local date form is (the recording canvas makes "13 Dec 2026" wider than its column).
    void weekDatesKeepToTheirColumns()
    {
        RecordingCanvas c;
        PrintStuff(c, settings(ReportType::Week, ReportFormat::Text), people(1), kPrinterPoints, 0);
        const DateTime sunday = DateTime::fromDate(2026, 1, 11);
        const QVector<RecordingCanvas::Call> texts = c.of(RecordingCanvas::Text);
        // Column i runs from 14 * i + 26 to 14 * i + 40: Sunday from 26 to 40 and Saturday from
        // 110 to 124.
        for (int i = 0; i < 7; ++i) {
            const QString date = DateFormat::shortDate(sunday.addDays(i));
            // Stays null unless a text equal to the date is found in the heading. The bound on y1
            // leaves out an equal text lower on the page.
            const RecordingCanvas::Call* t = nullptr;
            for (const RecordingCanvas::Call& call : texts)
                if (call.text == date && call.y1 < 5.9)
                    t = &call;
            QVERIFY2(t, qPrintable(date));
            // A character is points / 12 units wide, so the 11 characters of "13 Dec 2026" would
            // take about 9.2 units at 10 points. The small allowance in the next check is for
            // rounding at the right line.
            const double width = date.size() * t->points / 12.0;
            QVERIFY2(t->x1 > 14 * i + 26 && t->x1 + width < 14 * i + 40 + 1e-9, qPrintable(date));
            // The date must also start within four units of its column's left line, so a short one
            // may not drift to the right.
            QVERIFY(t->x1 <= 14 * i + 30);
        }
    }

    // No row line runs through a text between its capitals' top and its descenders, and no
    // column line runs along a text's first letter, on any page that writes in rows.
    void textKeepsClearOfLines_data()
    {
        QTest::addColumn<ReportType>("type");
        QTest::addColumn<ReportFormat>("format");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<bool>("twentyFour");
        QTest::newRow("day text 24h") << ReportType::Day << ReportFormat::Text << true << true;
        QTest::newRow("day text 12h portrait")
            << ReportType::Day << ReportFormat::Text << false << false;
        QTest::newRow("day bars") << ReportType::Day << ReportFormat::Graphical << true << true;
        QTest::newRow("week 24h") << ReportType::Week << ReportFormat::Text << true << true;
        QTest::newRow("week 12h") << ReportType::Week << ReportFormat::Text << true << false;
        QTest::newRow("template text 12h")
            << ReportType::Template << ReportFormat::Text << true << false;
        QTest::newRow("template bars")
            << ReportType::Template << ReportFormat::Graphical << true << true;
    }
    void textKeepsClearOfLines()
    {
        QFETCH(ReportType, type);
        QFETCH(ReportFormat, format);
        QFETCH(bool, landscape);
        QFETCH(bool, twentyFour);
        // Three employees work from 14:30 to midnight on Monday, which the day and week reports
        // print. The template reports read the two shifts a day set in the loop below, so one set
        // of data serves every row.
        PrintData d = people(3, secs(14, 30), 0);
        d.templateName = QStringLiteral("Late");
        for (int day = 0; day < 7; ++day) {
            d.templ.in(day, 1) = secs(8, 0);
            d.templ.out(day, 1) = secs(12, 0);
            d.templ.in(day, 2) = secs(14, 30);
            d.templ.out(day, 2) = 0;
        }
        RecordingCanvas c;
        PrintStuff(c, settings(type, format, landscape, twentyFour), d, kPrinterPoints, 0);
        const QVector<RecordingCanvas::Call> lines = c.of(RecordingCanvas::Line);
        // Counts the texts examined. The check after the loop needs more than ten, or a page with
        // nothing on it would pass without a single comparison.
        int texts = 0;
        for (const RecordingCanvas::Call& t : c.of(RecordingCanvas::Text)) {
            const double h = RecordingCanvas::height(t);
            const double top = t.y1 + 0.2 * h; // below that a line only meets the font's leading
            const double bottom = t.y1 + h;
            const double right = t.x1 + t.text.size() * t.points / 12.0;
            for (const RecordingCanvas::Call& l : lines) {
                // A level line strikes a text when it lies strictly between top and bottom and the
                // two overlap sideways. A line exactly on the text's lower edge is allowed. The
                // line's ends may be in either order, hence min and max.
                const bool across = l.y1 == l.y2 && l.y1 > top && l.y1 < bottom &&
                                    std::min(l.x1, l.x2) < right && std::max(l.x1, l.x2) > t.x1;
                // An upright line counts as touching when it is within 0.3 units of the text's
                // left edge and shares some of its height.
                const bool along = l.x1 == l.x2 && std::abs(l.x1 - t.x1) < 0.3 &&
                                   std::min(l.y1, l.y2) < bottom && std::max(l.y1, l.y2) > top;
                QVERIFY2(!across && !along,
                         qPrintable(QStringLiteral("\"%1\" at (%2, %3), line (%4, %5)-(%6, %7)")
                                        .arg(t.text)
                                        .arg(t.x1)
                                        .arg(t.y1)
                                        .arg(l.x1)
                                        .arg(l.y1)
                                        .arg(l.x2)
                                        .arg(l.y2)));
            }
            ++texts;
        }
        QVERIFY(texts > 10);
    }

    // Hour captions over the bars, two-digit numbers half a unit further left.
    void hourCaptions_data()
    {
        QTest::addColumn<bool>("twentyFour");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<double>("x");
        // An hour is 4 units wide and the captions start at 27: 1pm stands at 27 + 13 * 4 = 79,
        // and 10:00 at 27 + 40 less the half unit for two digits, which is 66.5.
        QTest::newRow("0:00") << true << "0:00" << 27.0;
        QTest::newRow("10:00") << true << "10:00" << 66.5;
        QTest::newRow("12am") << false << "12am" << 26.5;
        QTest::newRow("1pm") << false << "1pm" << 79.0;
        QTest::newRow("10pm") << false << "10pm" << 114.5;
    }
    void hourCaptions()
    {
        QFETCH(bool, twentyFour);
        QFETCH(QString, caption);
        QFETCH(double, x);
        RecordingCanvas c;
        PrintStuff(c, settings(ReportType::Day, ReportFormat::Graphical, true, twentyFour),
                   people(1), kPrinterPoints, 0);
        const RecordingCanvas::Call* t = c.findText(caption);
        QVERIFY(t);
        QCOMPARE(t->x1, x);
        QCOMPARE(t->y1, 5.3);
        QCOMPARE(t->points, 8.0);
    }

    // A shift ending at midnight runs to the end of the hour scale.
    void midnightShift_data()
    {
        QTest::addColumn<ReportType>("type");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        // The day's hour scale starts at 28 and the template's at 21, with 4 units to the hour.
        // 16:00 is therefore 28 + 64 = 92 or 21 + 64 = 85, and the full 24 hours end at 124 or
        // 117.
        QTest::newRow("day") << ReportType::Day << 92.0 << 124.0;
        QTest::newRow("template") << ReportType::Template << 85.0 << 117.0;
    }
    void midnightShift()
    {
        QFETCH(ReportType, type);
        QFETCH(double, from);
        QFETCH(double, to);
        // The day report reads the employee's Monday and the template report the template's
        // Tuesday, so both hold the same shift. There is one shift in each, which is why exactly
        // one box is expected.
        PrintData d = people(1, secs(16, 0), 0);
        d.templateName = QStringLiteral("Late");
        d.templ.in(2, 1) = secs(16, 0);
        d.templ.out(2, 1) = 0;
        RecordingCanvas c;
        PrintStuff(c, settings(type, ReportFormat::Graphical), d, kPrinterPoints, 0);
        const QVector<RecordingCanvas::Call> bars = c.of(RecordingCanvas::Box);
        // Also guards the indexing below. The end is stored as 0, smaller than the start, and
        // still has to give one bar running forward.
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars[0].x1, from);
        QCOMPARE(bars[0].x2, to);
        QCOMPARE(bars[0].colour, QColor(128, 128, 128));

        RecordingCanvas text;
        // The same shift as 12-hour text, where the end at midnight reads "12:00 AM".
        PrintStuff(text, settings(type, ReportFormat::Text, true, false), d, kPrinterPoints, 0);
        QVERIFY(text.findText(QStringLiteral("04:00 PM - 12:00 AM")));
    }

    void longNamesAreCut_data()
    {
        QTest::addColumn<ReportType>("type");
        QTest::addColumn<ReportFormat>("format");
        QTest::addColumn<int>("limit");
        QTest::newRow("day bars") << ReportType::Day << ReportFormat::Graphical << 23;
        QTest::newRow("day text") << ReportType::Day << ReportFormat::Text << 23;
        QTest::newRow("week") << ReportType::Week << ReportFormat::Text << 21;
    }
    void longNamesAreCut()
    {
        QFETCH(ReportType, type);
        QFETCH(ReportFormat, format);
        QFETCH(int, limit);
        PrintData d = people(2);
        // 32 characters, longer than each limit. Cut at 21 it ends in "Klmnopqrst" and at 23 in
        // "U", so neither cut text ends in a blank.
        const QString longName = QStringLiteral("Abcdefghij Klmnopqrst Uvwxyz Zed");
        d.names[0] = longName;
        d.names[1] = longName.left(limit);
        RecordingCanvas c;
        PrintStuff(c, settings(type, format), d, kPrinterPoints, 0);
        int cut = 0;
        // The comparison adds 1 for each match. The second employee's name is exactly as long as
        // the limit, so both names must come out as the same text.
        for (const RecordingCanvas::Call& t : c.of(RecordingCanvas::Text))
            cut += t.text == longName.left(limit);
        QCOMPARE(cut, 2); // the long one cut, the one that fits kept whole
        QVERIFY(!c.findText(longName.left(limit + 1)));
    }

    // Every report type as a PDF: its pages and its text read back from the file.
    void pdfFiles_data()
    {
        QTest::addColumn<ReportType>("type");
        QTest::addColumn<ReportFormat>("format");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("title");
        // With the 40 employees below, bars need 32 + 8, two pages, portrait text fits on one page
        // of 45, and the week needs 16 + 16 + 8, three pages. A template takes one page, however
        // many employees there are.
        QTest::newRow("template bars") << ReportType::Template << ReportFormat::Graphical << true
                                       << 1 << "Schedule Template: Late";
        QTest::newRow("template text") << ReportType::Template << ReportFormat::Text << false << 1
                                       << "Schedule Template: Late";
        QTest::newRow("day bars") << ReportType::Day << ReportFormat::Graphical << true << 2
                                  << "Schedule for Monday";
        QTest::newRow("day text") << ReportType::Day << ReportFormat::Text << false << 1
                                  << "Schedule for Monday";
        QTest::newRow("week") << ReportType::Week << ReportFormat::Text << true << 3
                              << "Schedule for the week of";
    }
    void pdfFiles()
    {
        QFETCH(ReportType, type);
        QFETCH(ReportFormat, format);
        QFETCH(bool, landscape);
        QFETCH(int, pages);
        QFETCH(QString, title);
        PrintData d = people(40);
        d.templateName = QStringLiteral("Late");
        d.templ.in(1, 1) = secs(16, 0);
        d.templ.out(1, 1) = 0;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        // A file already stands at the path, so the report has to replace it. If the old text were
        // kept, the check for "%PDF" at the start would fail.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older file");
        old.close();
        QString error;
        QVERIFY2(writeReportPdf(path, settings(type, format, landscape), d, &error),
                 qPrintable(error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray pdf = f.readAll();
        QVERIFY(pdf.startsWith("%PDF"));
        QCOMPARE(pdfPages(pdf), pages);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            return; // the page count above stands on its own
        QProcess p;
        // The dash makes pdftotext write to its standard output, where the test reads it, and not
        // to a file next to the PDF.
        p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(20000));
        const QString text =
            QString::fromUtf8(p.readAllStandardOutput()).simplified(); // joins spaced words
        QVERIFY2(text.contains(title), qPrintable(text.left(200)));
        // "Emp 39" is the last of the 40, so finding it shows that the names were written to the
        // end. A template page carries no employees.
        if (type != ReportType::Template)
            QVERIFY(text.contains(QStringLiteral("Emp 39")));
        QCOMPARE(text.count(QStringLiteral("Page ")), type == ReportType::Template ? 0 : pages);
    }

    // A file that cannot be made reports why and leaves nothing behind.
    void pdfToAMissingFolderFails()
    {
        QTemporaryDir dir;
        // None of the folders between the temporary one and the file exist, so the file cannot be
        // opened for writing.
        const QString missing = dir.filePath(QStringLiteral("no/such/folder/report.pdf"));
        QString error;
        QVERIFY(!writeReportPdf(missing, settings(ReportType::Day, ReportFormat::Text), people(3),
                                &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(missing));
    }
};

// The class is declared in this source file, so the moc output included below has to come after it
// to supply its meta-object.
ZEL_TEST_MAIN(TestSchedulePrint)
#include "tst_scheduleprint.moc"
