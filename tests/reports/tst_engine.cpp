/*
 * Builds small report definitions in scratch databases and checks what the report engine makes of
 * them, from the query through the laid-out document to the exported files. The usual path is
 * workplace records, definition rows, a selection formula, then prepare(), after which the tests
 * read document() or errorText(). The helpers at the top run a named report with scripted dates
 * and turn CSV, DIF and document lines into lists that compare directly. Folder, id, file name and
 * formula must be set on an engine before prepare() is called. Expected figures come from the
 * records of buildWorkplace, so changing a record there changes many results here.
 */
#include "AuditSupport.h"
#include "Clock.h"
#include "Doubles.h"
#include "RecordsText.h"
#include "ReportDefinition.h"
#include "ReportEngine.h"
#include "ReportRunner.h"
#include "ReportsFixture.h"
#include "StandardReports.h"
#include "TestMain.h"
#include "frmManual.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace reportfix;

namespace {

// The layouts come straight from the source tree, so an edit to a layout there shows up in these
// tests without an install step.
const QString kLayouts = QStringLiteral(ZEL_SOURCE_DIR "/reports/layouts");
// goldenExports reads its expected files here and, when asked to, writes them here too, so that
// run changes the source tree.
const QString kGolden = QStringLiteral(ZEL_SOURCE_DIR "/tests/reports/golden");

int reportByName(Database& db, const QString& name)
{
    // The name is bound as a parameter, so quotes in it do no harm. A result that is not a number
    // becomes 0 through toInt().
    return db.scalar(QStringLiteral("SELECT ReportId FROM Reports WHERE ReportName = ?"), {name})
        .toInt();
}

// A standard report of the fixture for 1 to 10 March 1996.
// Runs a report whose layout (if it names one) is in `folder`, answering its date questions
// with 3/1/1996 to 3/10/1996.
bool runReport(Database& db, int id, const QString& folder, ReportEngine& re)
{
    // The variables start with the values stored in the definition. Building the formula below
    // asks the prompter for the ones that need an answer and puts the answers into the conditions.
    ReportVariables vars = LoadReportVariables(db, id);
    ScriptedPrompter p;
    // The answers are taken in the order the questions come, so the start date must be first. A
    // report that asks nothing leaves them in the queue.
    p.answers << "3/1/1996"
              << "3/10/1996";
    ReportInfo info;
    readReport(db, id, &info);
    re.setReportFolder(folder);
    re.setReportId(id);
    re.setReportFileName(info.fileName);
    // The formula must be in place before prepare() runs the query, or the period answered above
    // would not limit the rows.
    re.setSelectionFormula(sBuildSelectionFormula(db, id, vars, &p));
    return re.prepare();
}

bool runStandard(Database& db, const QString& name, ReportEngine& re)
{
    // The stored dates cover January 2000, where the workplace has no records. Rows therefore
    // appear only when the answers for March 1996 have really replaced these values.
    if (!installStandardReports(db, QDate(2000, 1, 1), QDate(2000, 1, 31)))
        return false;
    return runReport(db, reportByName(db, name), kLayouts, re);
}

// A golden case folder holds the report's definition (the standard reports' form, one report),
// its layout when it names one, and the outputs expected from it.
bool runGoldenCase(Database& db, const QString& folder, ReportEngine& re)
{
    // The definition is needed twice, as the bytes to install and as JSON to learn the report's
    // name, so it is read whole first.
    QFile f(folder + QStringLiteral("/definition.json"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray definition = f.readAll();
    // The file is an array even for one report, and its first entry names the report to run. JSON
    // that does not parse gives an empty name here instead of an error, and the install below gets
    // the same bytes.
    const QString name = QJsonDocument::fromJson(definition)
                             .array()
                             .at(0)
                             .toObject()
                             .value(QLatin1String("name"))
                             .toString();
    if (!installReports(db, definition, QDate(2000, 1, 1), QDate(2000, 1, 31)))
        return false;
    // The case folder is also the layout folder, so a layout named by the definition is looked for
    // beside it and not among the standard ones.
    return runReport(db, reportByName(db, name), folder, re);
}

bool runTimeCard(Database& db, ReportEngine& re)
{
    // The period is the one runReport answers with, 1 to 10 March 1996. A comparison with another
    // view of the records must use the same days.
    return runStandard(db, QStringLiteral("Time Card"), re);
}

// Every line of a document, its cells joined by "|".
QStringList lineTexts(const ReportDocument& doc)
{
    // Empty cells stay visible as adjacent bars: a day total with nothing in its middle column
    // reads "Total 03/04/1996||8.50". Comparing these texts thus checks the column a figure stands
    // in as well as the figure.
    QStringList out;
    for (const ReportLine& l : doc.lines)
        out << l.cells.join(QLatin1Char('|'));
    return out;
}

// Defines an employee list straight in the definition tables and returns its id. The caller still
// has to set the id on an engine and prepare it.
int plainReport(Database& db)
{
    // No layout named: the automatic one.
    const int id = addReport(db, QStringLiteral("Employees"), QString());
    // The order of these rows is the order of the columns, which is why an export of this report
    // begins with "UserId,Name".
    for (const char* e : {"UserInfo.UserId", "UserInfo.Name", "UserInfo.LunchDuration"})
        addListRow(db, id, QStringLiteral("ExpressionList"), QLatin1String(e));
    addListRow(db, id, QStringLiteral("TableList"), QStringLiteral("UserInfo"));
    addListRow(db, id, QStringLiteral("OrderBy"), QStringLiteral("UserInfo.Name"));
    return id;
}

// Reads CSV back into rows of fields, independently of the writer, so that a quoting mistake in
// the export shows as a different cell. It walks the text once with a single state, inside or
// outside quotes. A row is stored when its CR LF is reached, so a last line without one is not
// returned and the comparison fails.
QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Inside quotes, commas and line breaks are plain text. A name such as "Dana O'Neil, Jr."
        // must come back as one field, not two.
        if (quoted) {
            // Two quotes in a row stand for one in the value, and the second is skipped. This test
            // must come before the one for a closing quote: for "a""b" the field becomes a"b,
            // where the other order would end the quoted part after a.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"'))
                field += c, ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            // The field is emptied after each comma, so two commas in a row give an empty field
            // and the columns after it keep their places.
            field.clear();
        } else if (c == QLatin1Char('\r') && text.mid(i, 2) == QLatin1String("\r\n")) {
            // The last field of a row has no comma after it, so it is added here before the row is
            // stored. A CR without LF does not come this way and stays part of the field.
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

// The tuples of a DIF file, numbers as their text.
QList<QStringList> parseDif(const QString& text, int* vectors)
{
    // Splitting on CR LF alone means a file written with bare LF stays one long line, yields no
    // rows and fails the comparison.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    QList<QStringList> rows;
    int i = 0;
    *vectors = -1;
    // The header is read in groups of three lines: a topic, a number pair and a text. The loop
    // stops at the DATA topic, and also at the end of the text if there is none.
    while (i + 1 < lines.size() && lines[i] != QLatin1String("DATA")) {
        // The count follows the comma of the second line, so "0,3" gives 3. Without this topic the
        // result stays -1, which no number of headings can equal.
        if (lines[i] == QLatin1String("VECTORS"))
            *vectors = lines[i + 1].section(QLatin1Char(','), 1).toInt();
        i += 3;
    }
    // DATA has its own number and text lines, and skipping all three puts i on the first pair of
    // the data part.
    i += 3;
    // From here the lines go in pairs, a type with a number and then a value. A BOT pair opens a
    // row and the values after it are added to that row, so a value needs a BOT before it. EOD
    // ends the data.
    while (i + 1 < lines.size()) {
        const QString kind = lines[i], value = lines[i + 1];
        // Type -1 marks structure, not a cell. Starting a new list here keeps a row with no values
        // as an empty row instead of losing it.
        if (kind == QLatin1String("-1,0") && value == QLatin1String("BOT"))
            rows << QStringList();
        else if (kind == QLatin1String("-1,0") && value == QLatin1String("EOD"))
            break;
        else if (kind == QLatin1String("1,0"))
            rows.last() << value.mid(1, value.size() - 2)
                               .replace(QStringLiteral("\"\""), QStringLiteral("\""));
        else if (kind.startsWith(QLatin1String("0,")) && value == QLatin1String("V"))
            rows.last() << kind.mid(2);
        else
            return {};
        i += 2;
    }
    return rows;
}

// Gives the form CSV and DIF are expected to have: the headings as the first row, then the detail
// rows. Group headers, subtotals and the grand total are left out, since they are not records.
QList<QStringList> documentRows(const ReportDocument& doc)
{
    QList<QStringList> rows{doc.headings};
    for (const ReportLine& l : doc.lines)
        if (l.kind == ReportLine::Detail)
            rows << l.cells;
    return rows;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // The marker keeps an absent file from looking like an empty one, and it appears in the
    // failure text when a comparison goes wrong.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Each private slot is run by Qt Test as one test, and a slot of the same name ending in _data
// supplies its rows. The tests open their own scratch databases, so records added by one are not
// seen by the next. A failed check leaves the slot at once, so later checks may rely on earlier
// ones.
class TestEngine : public QObject
{
    Q_OBJECT
private slots:
    void readOnlyConnection_data() { addEngineRows(); }
    // Checks that running a report cannot change the clock records. The report's own expressions
    // and its layout file are tried in turn, with the number of records compared after each
    // attempt. At the end an ordinary DELETE must succeed on the main connection, since the limit
    // belongs to the report's query alone.
    void readOnlyConnection()
    {
        ZEL_SCRATCH(s);
        auto db = s.open();
        QVERIFY(buildWorkplace(*db));
        const int before = hoursWorkedCount(*db);
        // Written to fit between a Select and the From that follows it. The words around it
        // complete the first and last statement, with the DELETE as a whole statement in the
        // middle.
        QStringList writers{
            QStringLiteral("UserInfo.Name From UserInfo; DELETE FROM HoursWorked; Select "
                           "UserInfo.Name")};
        if (s.isPostgres()) {
            // On PostgreSQL a function can delete from within a single SELECT, so refusing several
            // statements in one text would not be enough to stop it.
            QVERIFY(db->execute(QStringLiteral(
                "CREATE FUNCTION zel_write() RETURNS int LANGUAGE sql AS $$ DELETE FROM "
                "HoursWorked; SELECT 1 $$")));
            writers << QStringLiteral("zel_write()")
                    << QStringLiteral("set_config('default_transaction_read_only', 'off', "
                                      "false), zel_write()");
        }
        QTemporaryDir none;
        for (const QString& w : writers) {
            // The first 20 characters are enough to give the reports different names.
            const int id = addReport(*db, w.left(20), QString());
            QVERIFY(addListRow(*db, id, QStringLiteral("ExpressionList"), w));
            QVERIFY(addListRow(*db, id, QStringLiteral("TableList"), QStringLiteral("UserInfo")));
            ReportEngine re(*db);
            re.setReportFolder(none.path());
            re.setReportId(id);
            QVERIFY2(!re.prepare(), qPrintable(w));
            QVERIFY(!re.errorText().isEmpty());
            // Failing is not enough, because the query could have deleted rows before its error.
            // The count must be unchanged as well.
            QCOMPARE(hoursWorkedCount(*db), before);
        }
        // A layout cannot bring SQL of its own: it may only name what the report shows.
        QTemporaryDir folder;
        QFile layout(folder.filePath(QStringLiteral("Sneaky.rpt")));
        QVERIFY(layout.open(QIODevice::WriteOnly));
        // The expression is valid JSON and valid text for a column, but it is not in the report's
        // ExpressionList. That is the reason the error must give.
        layout.write(R"({"columns": [{"expression": "1; DELETE FROM HoursWorked"}]})");
        layout.close();
        const int id = addReport(*db, QStringLiteral("Sneaky"), QStringLiteral("Sneaky"));
        QVERIFY(
            addListRow(*db, id, QStringLiteral("ExpressionList"), QStringLiteral("UserInfo.Name")));
        QVERIFY(addListRow(*db, id, QStringLiteral("TableList"), QStringLiteral("UserInfo")));
        ReportEngine re(*db);
        re.setReportFolder(folder.path());
        // Naming the file is what makes the engine read the layout. The loop above sets no file
        // name, so its failures come from the expressions.
        re.setReportFileName(QStringLiteral("Sneaky"));
        QVERIFY(!re.prepare());
        QVERIFY2(re.errorText().contains(QLatin1String("does not show")),
                 qPrintable(re.errorText()));
        QCOMPARE(hoursWorkedCount(*db), before);
        // The main connection still writes.
        QVERIFY(db->execute(QStringLiteral("DELETE FROM HoursWorked WHERE UserId = '003'")));
    }

    void runawayQueryEnds_data() { addEngineRows(); }
    void runawayQueryEnds()
    {
        ZEL_SCRATCH(s);
        auto db = s.open();
        // A query that never ends by itself on either engine.
        const QString endless =
            s.isPostgres()
                ? QStringLiteral("pg_sleep(5)")
                : QStringLiteral("(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM "
                                 "c) SELECT MAX(x) FROM c)");
        const int id = addReport(*db, QStringLiteral("Slow"), QString());
        QVERIFY(addListRow(*db, id, QStringLiteral("ExpressionList"), endless));
        QVERIFY(addListRow(*db, id, QStringLiteral("TableList"), QStringLiteral("Config")));
        // The slow expression is worked out for a row of Config. With the table empty the query
        // would finish at once with no rows, and prepare() would succeed.
        QVERIFY(db->execute(QStringLiteral("INSERT INTO Config (UserDigits) VALUES (3)")));
        ReportEngine re(*db);
        re.setReportId(id);
        // The limit of 300 ms is far below the 5 seconds of pg_sleep, and the message below gives
        // it in seconds as 0.3. Raising it to near 5 seconds would let the PostgreSQL query end by
        // itself.
        re.setStatementTimeoutMs(300);
        // Only the statement time-out ends it (the message says so), not the query itself.
        QVERIFY(!re.prepare());
        QVERIFY2(re.errorText().contains(QLatin1String("stopped after 0.3 seconds")),
                 qPrintable(re.errorText()));
    }

    // Rows past the memory bound end the report with a clear message instead of filling the
    // memory; the same report within the bound runs.
    void rowsBoundedInMemory_data() { addEngineRows(); }
    void rowsBoundedInMemory()
    {
        ZEL_SCRATCH(s);
        auto db = s.open();
        for (int i = 0; i < 10; ++i)
            QVERIFY(db->execute(QStringLiteral("INSERT INTO UserInfo (UserId, Name) VALUES (?, ?)"),
                                {QString::number(500 + i), QStringLiteral("Big %1").arg(i)}));
        // 40,000 characters a row.
        const QString wide = s.isPostgres() ? QStringLiteral("repeat(UserInfo.Name, 8000)")
                                            : QStringLiteral("hex(zeroblob(20000))");
        const int id = addReport(*db, QStringLiteral("Wide"), QString());
        QVERIFY(addListRow(*db, id, QStringLiteral("ExpressionList"), wide));
        QVERIFY(addListRow(*db, id, QStringLiteral("TableList"), QStringLiteral("UserInfo")));
        ReportEngine re(*db);
        re.setReportId(id);
        // 256 * 1024 is 262,144 bytes, the 0.25 MB of the message. Ten rows of 40,000 characters
        // are 400,000, so even at one byte a character the limit is passed before the last row.
        re.setRowBytesLimit(256 * 1024);
        QVERIFY(!re.prepare());
        QVERIFY2(re.errorText().startsWith(QLatin1String("The report is too large: its rows take "
                                                         "more than 0.25 MB of memory.")),
                 qPrintable(re.errorText()));
        // The same engine is prepared again after its failure, so nothing of the first attempt may
        // remain. Exactly ten lines are expected: one for each employee, with no group lines and
        // no total, as the single column is text.
        re.setRowBytesLimit(Database::kReadOnlyRowBytes);
        QVERIFY2(re.prepare(), qPrintable(re.errorText()));
        QCOMPARE(re.document().lines.size(), 10);
    }

    // The first three rows carry no content because their names must be refused before a file is
    // read. The others write the content to a file of that name and expect a message about what is
    // wrong in it.
    void layoutNamesAndFaults_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("parent folder") << "../TimeCard" << QByteArray() << "may not name a folder";
        QTest::newRow("sub folder") << "sub/TimeCard" << QByteArray() << "may not name a folder";
        QTest::newRow("back slash") << "sub\\TimeCard" << QByteArray() << "may not name a folder";
        // The stray brace closes an array that is still open on the third line of the text, and
        // the message must give that line and not the end of the file.
        QTest::newRow("syntax names the line")
            << "Bad" << QByteArray("{\n  \"title\": \"x\",\n  \"columns\": [ }\n}\n")
            << "Bad.rpt is not valid at line 3";
        QTest::newRow("unknown format") << "Fmt" << QByteArray(R"({"columns": [{"expression":
                                           "UserInfo.Name", "format": "roman"}]})")
                                        << "unknown format \"roman\"";
        QTest::newRow("no columns") << "Empty" << QByteArray("{}") << "has no columns";
    }
    void layoutNamesAndFaults()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        auto db = s.open();
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
        // A good layout where the refused names would lead.
        QFile::copy(kLayouts + QStringLiteral("/EmployeeList.rpt"),
                    folder.filePath(QStringLiteral("sub/TimeCard.rpt")));
        if (!content.isEmpty()) {
            QFile f(folder.filePath(fileName + QStringLiteral(".rpt")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const int id = addReport(*db, QStringLiteral("R"), fileName);
        QVERIFY(
            addListRow(*db, id, QStringLiteral("ExpressionList"), QStringLiteral("UserInfo.Name")));
        QVERIFY(addListRow(*db, id, QStringLiteral("TableList"), QStringLiteral("UserInfo")));
        ReportEngine re(*db);
        re.setReportFolder(folder.path());
        re.setReportId(id);
        re.setReportFileName(fileName);
        QVERIFY(!re.prepare());
        QVERIFY2(re.errorText().contains(message), qPrintable(re.errorText()));
    }

    void goldenExports_data()
    {
        QTest::addColumn<QString>("engineName");
        QTest::addColumn<QString>("report");
        // Both engines are compared with the same golden files, so an export may not depend on the
        // database it was read from.
        for (const QString& e : ScratchDatabase::engines())
            for (const char* r : {"plain", "timecard"})
                QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(r)))
                    << e << QString::fromLatin1(r);
    }
    void goldenExports()
    {
        QFETCH(QString, engineName);
        QFETCH(QString, report);
        ScratchDatabase s(engineName);
        QVERIFY2(s.ok(), qPrintable(s.error()));
        auto db = s.open();
        QVERIFY(buildWorkplace(*db));
        ReportEngine re(*db);
        const QString folder = kGolden + QLatin1Char('/') + report;
        QVERIFY2(runGoldenCase(*db, folder, re), qPrintable(re.errorText()));
        // The document belongs to the engine and is held by reference, so the engine has to live
        // as long as doc is used.
        const ReportDocument& doc = re.document();
        const struct
        {
            int type;
            const char* file;
        } formats[] = {{kExportRecord, "record.txt"}, {kExportTabValues, "values.tsv"},
                       {kExportSpaces, "spaces.txt"}, {kExportDif, "table.dif"},
                       {kExportCsv, "values.csv"},    {kExportTabText, "report.txt"}};
        QTemporaryDir out;
        // With ZEL_WRITE_GOLDEN set, the new exports replace the expected files and the comparison
        // then matches by itself. The changed files need to be read before they are kept.
        const bool write = qEnvironmentVariableIsSet("ZEL_WRITE_GOLDEN");
        for (const auto& f : formats) {
            const QString path = out.filePath(QLatin1String(f.file));
            QString error;
            QVERIFY2(writeExport(doc, f.type, path, &error), qPrintable(error));
            const QString golden = folder + QLatin1Char('/') + QLatin1String(f.file);
            if (write) {
                // QFile::copy does not overwrite an existing file, so the old one has to go first.
                QFile::remove(golden);
                QVERIFY(QFile::copy(path, golden));
            }
            // The comparison is byte for byte, so line ends, padding and encoding count as much as
            // the values.
            QCOMPARE(readAll(path), readAll(golden));
        }
        // CSV and DIF read back to the cells shown.
        QCOMPARE(parseCsv(QString::fromUtf8(readAll(out.filePath(QStringLiteral("values.csv"))))),
                 documentRows(doc));
        int vectors = 0;
        const QList<QStringList> dif = parseDif(
            QString::fromUtf8(readAll(out.filePath(QStringLiteral("table.dif")))), &vectors);
        // In DIF the vectors are the columns. The count in the header must agree with the
        // headings, whatever the rows hold.
        QCOMPARE(vectors, int(doc.headings.size()));
        QCOMPARE(dif, documentRows(doc));
    }

    // Checks the PDF with separate programs, so that the page count and the text do not rest on
    // the code that wrote them.
    void pdfReadsBack()
    {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
        if (pdftotext.isEmpty() || pdfinfo.isEmpty())
            QSKIP("poppler-utils (pdftotext, pdfinfo) not installed");
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        auto db = s.open();
        QVERIFY(buildWorkplace(*db));
        // Enough records for several pages.
        for (int d = 1; d <= 28; ++d)
            for (int k = 0; k < 4; ++k)
                QVERIFY(addRecord(
                    *db, QStringLiteral("002"), 0, DateTime::fromDate(1996, 2, d, 8 + k * 2, 0, 0),
                    DateTime::fromDate(1996, 2, d, 9 + k * 2, 0, 0).toDbString(), 60, true, false));
        ReportEngine re(*db);
        // There is no prompter in this test, so the stored dates are used as they are. They must
        // cover both the February records and the workplace's week in March.
        QVERIFY(installStandardReports(*db, QDate(1996, 2, 1), QDate(1996, 3, 31)));
        const int id = reportByName(*db, QStringLiteral("Time Card"));
        ReportVariables vars = LoadReportVariables(*db, id);
        re.setReportFolder(kLayouts);
        re.setReportId(id);
        re.setReportFileName(QStringLiteral("TimeCard"));
        re.setSelectionFormula(sBuildSelectionFormula(*db, id, vars, nullptr));
        QVERIFY2(re.prepare(), qPrintable(re.errorText()));
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("timecard.pdf"));
        QString error;
        QVERIFY2(writeExport(re.document(), kExportPdf, path, &error), qPrintable(error));
        QBuffer probe;
        probe.open(QIODevice::WriteOnly);
        // The pages are counted on a PDF writer as well, since page breaks depend on the device's
        // page size and resolution. The buffer only gives the writer somewhere to write.
        QPdfWriter w(&probe);
        // The page has to be set up before the count, because the count depends on the room a page
        // offers.
        preparePageLayout(re.document(), &w);
        const int pages = pageCount(re.document(), &w);
        QVERIFY(pages >= 2);
        QProcess info;
        info.start(pdfinfo, {path});
        QVERIFY(info.waitForFinished());
        const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(infoText);
        QVERIFY2(m.hasMatch(), qPrintable(infoText));
        QCOMPARE(m.captured(1).toInt(), pages);
        QProcess text;
        text.start(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")});
        QVERIFY(text.waitForFinished());
        const QString t = QString::fromUtf8(text.readAllStandardOutput());
        for (const QString& want :
             {QStringLiteral("Time Card"), QStringLiteral("Ann Baker"),
              QStringLiteral("Grand Total"), QStringLiteral("Page %1 of %1").arg(pages)})
            QVERIFY2(t.contains(want), qPrintable(want));
    }

    // An export that fails must leave last week's file as it was, and one that succeeds must
    // replace it. Both are tried on the same path, so the failures are known to come from the type
    // or the target and not from the report.
    void failedExportKeepsTheOldFile()
    {
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        auto db = s.open();
        QVERIFY(buildWorkplace(*db));
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("payroll.csv"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("last week\r\n");
        // Closing writes the buffered text out, so the comparisons below read the complete old
        // file.
        old.close();
        ReportEngine re(*db);
        QTemporaryDir none;
        re.setReportFolder(none.path());
        re.setReportId(plainReport(*db));
        QVERIFY(re.prepare());
        QString error;
        // Unknown type, and a folder in the way of the file: nothing replaced.
        QVERIFY(!writeExport(re.document(), 5, path, &error));
        QCOMPARE(readAll(path), QByteArray("last week\r\n"));
        // The target is the folder itself, which cannot be replaced by a file. This fails at the
        // writing stage, while the unknown type above fails whatever the path is.
        QVERIFY(!writeExport(re.document(), kExportCsv, out.path(), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readAll(path), QByteArray("last week\r\n"));
        // No temporary files left behind.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{"payroll.csv"});
        // The same document and path now succeed, which shows that the failures left both usable.
        QVERIFY(writeExport(re.document(), kExportCsv, path, &error));
        QVERIFY(readAll(path).startsWith("UserId,Name"));
    }

    // A Date variable is the moment at midnight of its day, on both engines, whether the
    // value compared lies at midnight (absences, week starts) or during the day, and whether
    // the left side is a stored date-time or the date of one.
    void dateCriterionAtMidnight_data()
    {
        // The letters in "rows" are the records expected, in order. For "date(HoursWorked.TimeIn)"
        // with condition 0, B and C both fall on the day and are selected. With the plain TimeIn
        // only B lies exactly at midnight, so C is left out.
        QTest::addColumn<QString>("engineName");
        QTest::addColumn<QString>("left");
        QTest::addColumn<int>("condition");
        QTest::addColumn<QString>("rows");
        // A: the day before at 10:00, B: the day at midnight, C: the day at 10:00, D: the
        // next day at midnight.
        const struct
        {
            const char* left;
            int condition;
            const char* rows;
        } cases[] = {
            {"HoursWorked.TimeIn", 0, "B"},        {"HoursWorked.TimeIn", 1, "ACD"},
            {"HoursWorked.TimeIn", 2, "A"},        {"HoursWorked.TimeIn", 3, "AB"},
            {"HoursWorked.TimeIn", 4, "CD"},       {"HoursWorked.TimeIn", 5, "BCD"},
            {"date(HoursWorked.TimeIn)", 0, "BC"}, {"date(HoursWorked.TimeIn)", 1, "AD"},
            {"date(HoursWorked.TimeIn)", 2, "A"},  {"date(HoursWorked.TimeIn)", 3, "ABC"},
            {"date(HoursWorked.TimeIn)", 4, "D"},  {"date(HoursWorked.TimeIn)", 5, "BCD"},
        };
        // The condition number is also the index into conditionTexts(), which puts the readable
        // operator in the row's name. The order of that list must match the numbers in the table.
        for (const QString& e : ScratchDatabase::engines())
            for (const auto& c : cases)
                QTest::newRow(qPrintable(
                    QStringLiteral("%1 %2 %3")
                        .arg(e, QLatin1String(c.left), conditionTexts().at(c.condition))))
                    << e << QString::fromLatin1(c.left) << c.condition
                    << QString::fromLatin1(c.rows);
    }
    void dateCriterionAtMidnight()
    {
        QFETCH(QString, engineName);
        QFETCH(QString, left);
        QFETCH(int, condition);
        QFETCH(QString, rows);
        ScratchDatabase s(engineName);
        QVERIFY2(s.ok(), qPrintable(s.error()));
        auto db = s.open();
        const struct
        {
            const char* tag;
            DateTime in;
        } records[] = {{"A", DateTime::fromDate(2026, 12, 7, 10, 0, 0)},
                       {"B", DateTime::fromDate(2026, 12, 8)},
                       {"C", DateTime::fromDate(2026, 12, 8, 10, 0, 0)},
                       {"D", DateTime::fromDate(2026, 12, 9)}};
        // The tag is stored as the UserId. Sorting by UserId and joining the first cells then
        // gives a text such as "ACD" that compares directly with the expected one.
        for (const auto& r : records)
            QVERIFY(addRecord(*db, QLatin1String(r.tag), 1, r.in, QVariant(), 480, true, false));
        const int id = addReport(*db, QStringLiteral("Days"), QString());
        QVERIFY(addListRow(*db, id, QStringLiteral("ExpressionList"),
                           QStringLiteral("HoursWorked.UserId")));
        QVERIFY(addListRow(*db, id, QStringLiteral("TableList"), QStringLiteral("HoursWorked")));
        QVERIFY(
            addListRow(*db, id, QStringLiteral("OrderBy"), QStringLiteral("HoursWorked.UserId")));
        // The stored value is the date the criterion uses, since no prompter is given below. It is
        // the day of B and C.
        QVERIFY(addVariable(*db, id, QStringLiteral("Day"), 2, QStringLiteral("12/8/2026")));
        // The right side is the variable Day, marked by the true before its name. automaticLayout
        // has false there, where the right side is a column.
        QVERIFY(addCriterion(*db, id, {left, condition, true, QStringLiteral("Day"), 0, true}));
        ReportVariables vars = LoadReportVariables(*db, id);

        // The engine, with the formula the run hands it.
        ReportEngine re(*db);
        re.setReportId(id);
        re.setSelectionFormula(sBuildSelectionFormula(*db, id, vars, nullptr));
        QVERIFY2(re.prepare(), qPrintable(re.errorText()));
        QString shown;
        for (const ReportLine& l : re.document().lines)
            if (l.kind == ReportLine::Detail)
                shown += l.cells.value(0);
        QCOMPARE(shown, rows);

        // The SQL text the builder shows selects the same rows when it is run.
        QString why;
        // The builder's text is made separately from the formula given to the engine, so the two
        // could drift apart. It is run here on the main connection and must choose the same
        // letters in the same order.
        const QString sql = sBuildReportSQL(*db, id, vars, nullptr, &why);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        Database::Rows q;
        QVERIFY2(db->query(q, sql), qPrintable(sql + QLatin1Char(' ') + db->lastErrorText()));
        QString selected;
        while (q.next())
            selected += q.value(0).toString();
        QCOMPARE(selected, rows);
    }

    // A report that names a layout file runs only in it: a missing one is the printing
    // message in the window and a failure of the export; a report made in the builder has its
    // file written when it is made.
    void missingLayout_data() { addEngineRows(); }
    // Follows a missing layout through the three ways it can be met: the engine itself, a run to
    // the window, and the export program. In between, a report with a newly written layout shows
    // that the same folder and hooks work.
    void missingLayout()
    {
        ZEL_SCRATCH(s);
        auto db = s.open();
        QVERIFY(buildWorkplace(*db));
        QVERIFY(installStandardReports(*db, QDate(1996, 3, 1), QDate(1996, 3, 10)));
        const int id = reportByName(*db, QStringLiteral("Time Card"));
        QTemporaryDir empty;
        ReportEngine re(*db);
        re.setReportFolder(empty.path());
        re.setReportId(id);
        re.setReportFileName(QStringLiteral("TimeCard"));
        QVERIFY(!re.prepare());
        // A missing file is told apart from other failures by its own flag, and the document stays
        // empty so that nothing half made can be shown.
        QVERIFY(re.missingLayout());
        QVERIFY2(re.errorText().contains(QLatin1String("TimeCard.rpt")),
                 qPrintable(re.errorText()));
        QVERIFY(re.document().lines.isEmpty());

        // These settings are shared by later runs in the process. They point to local objects, so
        // they must be put back before this slot returns.
        ReportRunnerSeams::setReportFolder(empty.path());
        ScriptedPrompter prompter;
        ReportRunnerSeams::setPrompter(&prompter);
        int shown = 0;
        // The hook takes the place of the output window and counts the documents that reach it. It
        // must stay at 0 for the failed run and be 1 after the good one.
        ReportRunnerSeams::setOutputHook([&](int, const ReportDocument&) { return ++shown > 0; });
        // Collects the messages that would otherwise be shown, and has to exist before RunReport
        // so that the printing message is caught.
        MessageScript script;
        ReportVariables vars = LoadReportVariables(*db, id);
        const RunResult run = RunReport(*db, id, vars, kToWindow, nullptr);
        const QString path = empty.filePath(QStringLiteral("Made.rpt"));
        QCOMPARE(run, RunResult::RunFailed);
        QCOMPARE(shown, 0);
        QCOMPARE(script.texts(), QStringList{"Printing Error!  You may not have a printer "
                                             "selected for you computer."});

        // Made in the builder: the file is written, and the report runs in the automatic layout.
        const int made = addReport(*db, QStringLiteral("Made"), QStringLiteral("Made"));
        QVERIFY(addListRow(*db, made, QStringLiteral("ExpressionList"),
                           QStringLiteral("UserInfo.Name")));
        QVERIFY(addListRow(*db, made, QStringLiteral("TableList"), QStringLiteral("UserInfo")));
        // Writes Made.rpt into the folder set through the seam above, which is why the file is
        // looked for in the temporary folder.
        QVERIFY(ensureLayoutFile(*db, QStringLiteral("Made"), QStringLiteral("Made")));
        QVERIFY(QFile::exists(path));
        ReportVariables none;
        QCOMPARE(RunReport(*db, made, none, kToWindow, nullptr), RunResult::Done);
        QCOMPARE(shown, 1);
        // Cleared before the program is started and before prompter and shown go out of scope, so
        // no later run uses them.
        ReportRunnerSeams::setReportFolder(QString());
        ReportRunnerSeams::setPrompter(nullptr);
        ReportRunnerSeams::setOutputHook(nullptr);

        // The export of a script: exit status 1, a message, and no file.
        QProcess zelctl;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // PGPASSWORD is read by the PostgreSQL client library, so the password need not appear
        // among the arguments. The rest of the environment is kept, as the program may need it to
        // start.
        env.insert(QStringLiteral("PGPASSWORD"), ScratchDatabase::serverPassword());
        zelctl.setProcessEnvironment(env);
        const QString out = empty.filePath(QStringLiteral("card.csv"));
        // The program is told to use a folder that does not exist. The error text must still name
        // the layout file, so that someone reading a script's output knows what is missing.
        zelctl.start(QStringLiteral(ZELCTL_PATH),
                     {QStringLiteral("export"), QStringLiteral("Time Card"),
                      QStringLiteral("--database"), auditsupport::adminAddress(s),
                      QStringLiteral("--reports"), empty.filePath(QStringLiteral("no/such/folder")),
                      QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("-o"),
                      out});
        // Allows three minutes, as the default wait of 30 seconds may be short for starting a
        // program and connecting on a busy machine.
        QVERIFY(zelctl.waitForFinished(180000));
        const QString said = QString::fromUtf8(zelctl.readAllStandardError());
        QCOMPARE(zelctl.exitCode(), 1);
        QVERIFY2(said.contains(QLatin1String("TimeCard.rpt")), qPrintable(said));
        QVERIFY(!QFile::exists(out));
    }

    // Where no layout is named, the columns show their fields' meaning and the groups follow
    // the grouping of the definition.
    void automaticLayout()
    {
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        auto db = s.open();
        QVERIFY(buildWorkplace(*db));
        const int id = addReport(*db, QStringLiteral("Raw"), QString());
        for (const char* e : {"UserInfo.Name", "HoursWorked.TimeIn", "HoursWorked.Type",
                              "HoursWorked.Lunch", "HoursWorked.TotalTime"})
            QVERIFY(addListRow(*db, id, QStringLiteral("ExpressionList"), QLatin1String(e)));
        for (const char* t : {"UserInfo", "HoursWorked"})
            QVERIFY(addListRow(*db, id, QStringLiteral("TableList"), QLatin1String(t)));
        // Joins the two tables. Without this condition every employee would be paired with every
        // clock record and the totals would be too high.
        QVERIFY(addCriterion(*db, id,
                             {QStringLiteral("HoursWorked.UserId"), 0, false,
                              QStringLiteral("UserInfo.UserId"), 0, true}));
        QVERIFY(
            addListRow(*db, id, QStringLiteral("OrderBy"), QStringLiteral("HoursWorked.TimeIn")));
        ReportEngine re(*db);
        re.setReportId(id);
        QVERIFY2(re.prepare(), qPrintable(re.errorText()));
        const ReportDocument& doc = re.document();
        QCOMPARE(doc.headings, (QStringList{"Name", "TimeIn", "Type", "Lunch", "TotalTime"}));
        // The first row by TimeIn is Ann's shift of 4 March at 8:00, before Carl's at 9:07. Type 0
        // reads as Work, the lunch mark as Yes, and 510 minutes as 8.50 hours.
        QCOMPARE(doc.lines.first().cells,
                 (QStringList{"Ann Baker", "03/04/1996 08:00 AM", "Work", "Yes", "8.50"}));
        // Only the hours add up.
        QCOMPARE(doc.lines.last().kind, ReportLine::GrandTotal);
        // There is no limit on dates or pay, so all records count: 2205 minutes for Ann, 793 for
        // Carl and 240 for Dana. Together 3238 minutes are 53.966 hours, and the expected text is
        // 53.96, not rounded up. Carl's open record has no total and adds nothing.
        QCOMPARE(doc.lines.last().cells, (QStringList{"Grand Total", "", "", "", "53.96"}));

        const int sum = addReport(*db, QStringLiteral("Sums"), QString());
        for (const char* e : {"UserInfo.Name", "Sum(HoursWorked.TotalTime)"})
            QVERIFY(addListRow(*db, sum, QStringLiteral("ExpressionList"), QLatin1String(e)));
        for (const char* t : {"UserInfo", "HoursWorked"})
            QVERIFY(addListRow(*db, sum, QStringLiteral("TableList"), QLatin1String(t)));
        QVERIFY(addCriterion(*db, sum,
                             {QStringLiteral("HoursWorked.UserId"), 0, false,
                              QStringLiteral("UserInfo.UserId"), 0, true}));
        // This grouping is what gives the lines a header and a total for each name. OrderBy keeps
        // the rows of a name together and puts Ann first.
        QVERIFY(addListRow(*db, sum, QStringLiteral("GroupBy"), QStringLiteral("UserInfo.Name")));
        QVERIFY(addListRow(*db, sum, QStringLiteral("OrderBy"), QStringLiteral("UserInfo.Name")));
        ReportEngine grouped(*db);
        grouped.setReportId(sum);
        QVERIFY2(grouped.prepare(), qPrintable(grouped.errorText()));
        const QStringList lines = lineTexts(grouped.document());
        // Ann's records add up to 510 + 495 + 480 + 240 + 480 = 2205 minutes, or 36.75 hours. The
        // query has already summed them, so the group holds one row and its total repeats the
        // figure.
        QCOMPARE(lines.mid(0, 3),
                 (QStringList{"Name: Ann Baker", "Ann Baker|36.75", "Total Ann Baker|36.75"}));
        QCOMPARE(lines.last(), QStringLiteral("Grand Total|53.96"));
    }

    void timeCardMatchesTheManualEditor_data() { addEngineRows(); }
    // The Time Card and the manual editor work out the same pay in separate code, and must agree
    // for each employee and for everyone together.
    void timeCardMatchesTheManualEditor()
    {
        ZEL_SCRATCH(s);
        auto db = s.open();
        QVERIFY(buildWorkplace(*db));
        ReportEngine re(*db);
        QVERIFY2(runTimeCard(*db, re), qPrintable(re.errorText()));
        const ReportDocument& doc = re.document();
        const int paidCol = int(doc.headings.indexOf(QStringLiteral("Paid")));
        // Column 0 holds the label of a total line, so Paid must stand further right. A missing
        // heading gives -1 and fails here, before it is used as an index.
        QVERIFY(paidCol > 0);
        QMap<QString, QString> subtotal;
        QString grand, nightDay;
        for (const ReportLine& l : doc.lines) {
            // Level 0 is the outer group, the employee, and level 1 the day within it.
            if (l.kind == ReportLine::Subtotal && l.level == 0)
                subtotal[l.cells[0]] = l.cells[paidCol];
            // Dana also has a record on 5 March, so this label occurs more than once. The first
            // one is Ann's, and the isEmpty() test keeps it from being overwritten.
            if (l.kind == ReportLine::Subtotal && l.level == 1 &&
                l.cells[0] == QLatin1String("Total 03/05/1996") && nightDay.isEmpty())
                nightDay = l.cells[paidCol];
            if (l.kind == ReportLine::GrandTotal)
                grand = l.cells[paidCol];
        }
        // The shift from 10 PM to 6:15 AM counts on the day it began.
        QCOMPARE(nightDay, QStringLiteral("8.25"));

        SettableClock clock(DateTime::fromDate(1996, 3, 15, 12, 0, 0));
        // The clock is replaced before the window is made, so the editor sees 15 March 1996 from
        // the start and not the real date.
        Clock::setInstance(&clock);
        frmManual w(*db, nullptr);
        w.txtFromDate->setText(RecordsText::shortDate(DateTime::fromDate(1996, 3, 1)));
        w.txtToDate->setText(RecordsText::shortDate(DateTime::fromDate(1996, 3, 10)));
        // The editor keeps its paid total and shows the pay after lunch beside it.
        const auto manualTotal = [&](const QString& who) {
            // Index 0 stands for all employees and is chosen with an empty name. The entries must
            // be loaded again after each change, or the labels would still show the previous
            // person.
            w.cboEmployees->setCurrentIndex(who.isEmpty() ? 0 : w.cboEmployees->findText(who));
            w.LoadEntries();
            return QStringList{w.lblTotalHours->text(), w.lblTotalAfterLunch->text()};
        };
        const QStringList ann = manualTotal(QStringLiteral("Ann Baker"));
        const QStringList carl = manualTotal(QStringLiteral("Carl Diaz"));
        const QStringList all = manualTotal(QString());
        // Put back once the last totals are read, since clock is a local object.
        Clock::setInstance(nullptr);
        // 8.50 with 30 minutes of lunch, 8.25 across midnight and 8.00 of vacation.
        QCOMPARE(ann, (QStringList{"24.75", "24.25"}));
        // 473 and 320 minutes show as 7.88 and 5.33 hours, 13.21 together. Both shifts carry the
        // lunch mark, so twice 45 minutes, or 1.50 hours, come off and leave 11.71.
        QCOMPARE(carl, (QStringList{"13.21", "11.71"}));
        QCOMPARE(subtotal.value(QStringLiteral("Total Ann Baker (001)")), ann[1]);
        QCOMPARE(subtotal.value(QStringLiteral("Total Carl Diaz (002)")), carl[1]);
        QCOMPARE(grand, all[1]);
        // Four records of Ann, two of Carl and one of Dana lie in the period. Unpaid ones are
        // listed too, though they add nothing to the paid totals. Ann's shift of 12 March and
        // Carl's open record of 15 March fall outside.
        QCOMPARE(doc.detailCount(), 7);
    }

    // A day that goes on from one employee to the next is a new day group with its own total.
    void dayTotalsRestartWithTheEmployee()
    {
        ReportLayout layout;
        const auto column = [&](const char* heading, CellFormat f, bool total) {
            LayoutColumn c;
            c.heading = QLatin1String(heading);
            // The size before the append is the index of the new column, so the columns read the
            // row's values in the order they are added here.
            c.source = int(layout.columns.size());
            c.format = f;
            c.total = total;
            layout.columns.append(c);
        };
        column("Employee", CellFormat::Text, false);
        column("Date", CellFormat::Date, false);
        column("Paid", CellFormat::Hours, true);
        for (const char* header : {"Employee: ", "Day: "}) {
            LayoutGroup g;
            // In the same way the first group follows value 0, the employee, and the second value
            // 1, the date. The outer group must be added first.
            g.source = int(layout.groups.size());
            g.header = QLatin1String(header);
            layout.groups.append(g);
        }
        const auto row = [](const char* who, const char* in, int minutes) {
            return QVariantList{QLatin1String(who), QLatin1String(in), minutes};
        };
        // Ann's last row and Carl's first share 5 March, so a check of the day alone would run
        // them together. Ann's two rows of 4 March differ in time but belong to one day group.
        const ReportDocument doc = layOut(
            layout, {row("Ann", "1996-03-04 08:00:00", 480), row("Ann", "1996-03-04 13:00:00", 30),
                     row("Ann", "1996-03-05 08:00:00", 240), row("Carl", "1996-03-05 09:00:00", 45),
                     row("Carl", "1996-03-06 09:00:00", 60)});
        // When the employee changes, the day's total comes first and then the employee's. Ann has
        // 480 + 30 + 240 = 750 minutes, or 12.50 hours, and Carl 45 + 60 = 105, or 1.75, which
        // gives 14.25 in all.
        QCOMPARE(lineTexts(doc),
                 (QStringList{"Employee: Ann", "Day: 03/04/1996", "Ann|03/04/1996|8.00",
                              "Ann|03/04/1996|0.50", "Total 03/04/1996||8.50", "Day: 03/05/1996",
                              "Ann|03/05/1996|4.00", "Total 03/05/1996||4.00", "Total Ann||12.50",
                              "Employee: Carl", "Day: 03/05/1996", "Carl|03/05/1996|0.75",
                              "Total 03/05/1996||0.75", "Day: 03/06/1996", "Carl|03/06/1996|1.00",
                              "Total 03/06/1996||1.00", "Total Carl||1.75", "Grand Total||14.25"}));
    }

    // The Tardy Report lists the late clock-ins of the period by employee, the last day to its
    // end, and adds nothing up.
    void tardyReport_data() { addEngineRows(); }
    void tardyReport()
    {
        ZEL_SCRATCH(s);
        auto db = s.open();
        QVERIFY(buildWorkplace(*db));
        const auto late = [&](const char* id, const DateTime& in) {
            return addRecord(*db, QLatin1String(id), 0, in, in.addSecs(3600).toDbString(), 60, true,
                             false, true);
        };
        // Half an hour before the period begins, so this one must be missing from the report.
        QVERIFY(late("001", DateTime::fromDate(1996, 2, 29, 23, 30, 0)));
        QVERIFY(late("001", at(1, 8, 20)));
        // 11 PM on the last day must still be listed. A comparison with midnight at the start of
        // 10 March would lose it.
        QVERIFY(late("003", at(10, 23, 0)));
        // Midnight of 11 March is the first moment after the period and must be left out. With the
        // line above, it fixes the end of the period from both sides.
        QVERIFY(late("003", at(11, 0, 0)));
        ReportEngine re(*db);
        QVERIFY2(runStandard(*db, QStringLiteral("Tardy Report"), re), qPrintable(re.errorText()));
        QCOMPARE(re.document().title, QStringLiteral("Tardy Report"));
        QCOMPARE(re.document().headings, (QStringList{"Employee", "ID", "Date", "Clocked In"}));
        // Carl's line comes from the workplace itself, his late start at 9:07 on 4 March. The list
        // has no total lines, so an added sum would fail the comparison.
        QCOMPARE(lineTexts(re.document()),
                 (QStringList{"Employee: Ann Baker (001)", "Ann Baker|001|03/01/1996|08:20 AM",
                              "Employee: Carl Diaz (002)", "Carl Diaz|002|03/04/1996|09:07 AM",
                              "Employee: Dana O'Neil, Jr. (003)",
                              "Dana O'Neil, Jr.|003|03/10/1996|11:00 PM"}));
    }
};

// The moc file must be included after this, because a class with Q_OBJECT that is declared in a
// source file needs its generated code in the same file.
ZEL_TEST_MAIN_UI(TestEngine)
#include "tst_engine.moc"
