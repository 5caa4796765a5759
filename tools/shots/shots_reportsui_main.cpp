// Screenshots of the report windows over the demo database, and the first page of every
// standard report as a picture.
#include "ReportDefinition.h"
#include "ReportEngine.h"
#include "ReportRunner.h"
#include "ShotSupport.h"
#include "frmExport.h"
#include "frmGetVariable.h"
#include "frmJoinCondition.h"
#include "frmNewReport.h"
#include "frmReportBuilder.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>

namespace {

// Takes out spaces only, so "Time Card" gives "report_TimeCard". The result names both the
// temporary PDF and the picture, so report names that differ only in their spaces would share
// files.
QString pictureName(const QString& reportName)
{
    QString s = reportName;
    s.remove(QLatin1Char(' '));
    return QStringLiteral("report_") + s;
}

// The first PDF page as PNG, through poppler's pdftoppm when it is installed.
void firstPage(Database& db, const ReportInfo& r, const QTemporaryDir& tmp)
{
    // The same variables go into the selection formula and into the engine, so the records chosen
    // and the values handed to the report agree.
    ReportVariables vars = LoadReportVariables(db, r.reportId);
    QString why;
    ReportEngine engine(db);
    engine.setReportId(r.reportId);
    engine.setReportFileName(r.fileName);
    engine.setSelectionFormula(sBuildSelectionFormula(db, r.reportId, vars, nullptr, &why));
    engine.setVariables(vars);
    const QString pdf = tmp.filePath(pictureName(r.reportName) + QStringLiteral(".pdf"));
    // The export runs only once prepare() has succeeded. Either step may be the one that failed,
    // so the message joins the engine's error text with the one in why.
    if (!engine.prepare() || !writeExport(engine.document(), kExportPdf, pdf, &why)) {
        QTextStream(stderr) << r.reportName << ": " << engine.errorText() << why << "\n";
        ++Shots::failures();
        return;
    }
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    // A missing tool is not counted as a failure: the report has by then been prepared and
    // exported, and only its picture is left out.
    if (tool.isEmpty()) {
        QTextStream(stderr) << "pdftoppm not installed; no page pictures\n";
        return;
    }
    // No extension here: pdftoppm takes a root name and adds ".png" itself, and -singlefile keeps
    // it from adding a page number.
    const QString out = QDir(Shots::outDir()).filePath(pictureName(r.reportName));
    // Waits for the tool to end. A non-zero exit code counts as a failure, as do the negative
    // values execute() returns when the process cannot start or crashes. At 60 dots per inch a
    // page 8.5 inches wide becomes 510 pixels wide.
    if (QProcess::execute(tool,
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                           QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"),
                           QStringLiteral("-l"), QStringLiteral("1"), pdf, out}) != 0)
        ++Shots::failures();
}

// The user guide's example report, as the builder would have stored it.
int workedHoursReport(Database& db)
{
    // From here on ok carries the result: after the first failed insert the && chains skip all
    // later ones, and the function returns 0 instead of the id.
    const int id = addReport(db, QStringLiteral("Worked Hours"), QStringLiteral("WorkedHours"));
    bool ok = id > 0;
    for (const char* t : {"UserInfo", "HoursWorked"})
        ok = ok && addListRow(db, id, QStringLiteral("TableList"), QLatin1String(t));
    for (const char* e : {"UserInfo.Name", "SUM(HoursWorked.TotalTime)"})
        ok = ok && addListRow(db, id, QStringLiteral("ExpressionList"), QLatin1String(e));
    // The criteria below refer to these two variables by name, so the spelling must be the same in
    // both places.
    ok = ok && addVariable(db, id, QStringLiteral("FromDate"), 2, QStringLiteral("3/1/1996")) &&
         addVariable(db, id, QStringLiteral("ToDate"), 2, QStringLiteral("3/10/1996"));
    // The first criterion ties the two tables together by UserId; the other two compare TimeIn
    // with FromDate and ToDate.
    ok = ok &&
         addCriterion(db, id,
                      {QStringLiteral("HoursWorked.UserId"), 0, false,
                       QStringLiteral("UserInfo.UserId"), 0, true}) &&
         addCriterion(db, id,
                      {QStringLiteral("HoursWorked.TimeIn"), 5, true, QStringLiteral("FromDate"), 0,
                       true}) &&
         addCriterion(
             db, id,
             {QStringLiteral("HoursWorked.TimeIn"), 2, true, QStringLiteral("ToDate"), 0, true});
    ok = ok && addListRow(db, id, QStringLiteral("GroupBy"), QStringLiteral("UserInfo.Name")) &&
         addListRow(db, id, QStringLiteral("OrderBy"), QStringLiteral("UserInfo.Name"));
    return ok ? id : 0;
}

// Stores the example report before opening the builder, then photographs each tab with that report
// selected, followed by the two dialogs.
void builderShots(Database& db)
{
    if (workedHoursReport(db) <= 0) {
        QTextStream(stderr) << "builder: the example report could not be stored\n";
        ++Shots::failures();
        return;
    }
    frmReportBuilder b(db);
    b.show();
    // Relies on the report just added being the last in the list.
    b.lstReports->setCurrentRow(b.lstReports->count() - 1);
    // Picture name suffixes by tab index: their order must follow the builder's tabs, and their
    // number the loop's bound.
    const char* names[] = {"tables", "display", "variables", "criteria", "groupby", "orderby"};
    for (int tab = 0; tab < 6; ++tab) {
        b.tabReportBuilder->setCurrentIndex(tab);
        if (tab == frmReportBuilder::kVariables)
            b.lstVariableNames->setCurrentRow(0);
        if (tab == frmReportBuilder::kGroupBy)
            b.cboGroupByType->setCurrentIndex(1);
        QApplication::processEvents();
        Shots::save(b, QStringLiteral("frmReportBuilder_") + QLatin1String(names[tab]));
    }
    {
        frmJoinCondition join(db, QStringLiteral("HoursWorked"), {QStringLiteral("UserInfo")}, &b);
        join.show();
        join.cboNewFields->setCurrentText(QStringLiteral("UserId"));
        Shots::save(join, QStringLiteral("frmJoinCondition"));
    }
    {
        frmNewReport name({}, &b);
        name.show();
        name.txtReportName->setText(QStringLiteral("Worked Hours"));
        name.txtFileName->setText(QStringLiteral("WorkedHours"));
        Shots::save(name, QStringLiteral("frmNewReport"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Shots::begin(argc, argv);
    QTemporaryDir tmp;
    auto db = Shots::openDemo(tmp);
    if (!db)
        return 1;
    // The reports are drawn with overtime over 37.5 hours a week and 7.5 hours a day.
    if (!db->execute(QStringLiteral("UPDATE Config SET OvertimeWeekMinutes = 2250, "
                                    "OvertimeDayMinutes = 450")))
        return 1;
    const QVector<ReportInfo> reports = readReports(*db);
    // Stays 0 if no report has the file name "TimeCard"; the match is on the file name, not the
    // displayed name.
    int timeCard = 0;
    for (const ReportInfo& r : reports) {
        firstPage(*db, r, tmp);
        if (r.fileName == QLatin1String("TimeCard"))
            timeCard = r.reportId;
    }

    ReportVariables vars = LoadReportVariables(*db, timeCard);
    // Guards vars[0], since a report may have no variables.
    if (!vars.isEmpty()) {
        frmGetVariable dlg(*db, timeCard, vars[0]);
        dlg.show();
        Shots::save(dlg, QStringLiteral("frmGetVariable"));
    }
    {
        frmExport dlg(*db, timeCard, QStringLiteral("Time Card"), vars);
        dlg.show();
        dlg.txtFileName->setText(QStringLiteral("timecard.csv"));
        Shots::save(dlg, QStringLiteral("frmExport"));
        dlg.cmdBrowse->click();
        QApplication::processEvents();
        Shots::save(dlg, QStringLiteral("frmExport_browse"));
    }
    {
        // The preview window as the report tab shows it.
        ReportEngine engine(*db);
        QString why;
        engine.setReportId(timeCard);
        engine.setReportFileName(QStringLiteral("TimeCard"));
        engine.setSelectionFormula(sBuildSelectionFormula(*db, timeCard, vars, nullptr, &why));
        engine.setVariables(vars);
        if (engine.prepare()) {
            QPrinter printer(QPrinter::HighResolution);
            // PDF output lets the preview lay out pages without a real printer.
            printer.setOutputFormat(QPrinter::PdfFormat);
            preparePageLayout(engine.document(), &printer);
            QPrintPreviewDialog preview(&printer);
            preview.setWindowTitle(engine.document().title);
            QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                             [&](QPrinter* p) { renderReport(engine.document(), p, nullptr); });
            preview.resize(900, 700);
            // Must be set before exec(), which blocks: the timer fires inside the preview's own
            // event loop, takes the picture, and reject() then lets exec() return.
            QTimer::singleShot(300, &preview, [&] {
                Shots::save(preview, QStringLiteral("preview_TimeCard"));
                preview.reject();
            });
            preview.exec();
        } else {
            QTextStream(stderr) << "preview: " << engine.errorText() << "\n";
            ++Shots::failures();
        }
    }
    // Comes last because it adds a report to the database; the list read above does not contain
    // it, so it gets no page picture.
    builderShots(*db);
    return Shots::failures() == 0 ? 0 : 1;
}
