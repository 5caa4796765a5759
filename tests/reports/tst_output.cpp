/*
 * Runs reports through RunReport and the frmExport dialog with nobody at the screen. Seams
 * replaces the prompts and the output, MessageScript collects the messages, and the tests compare
 * what was asked, put out and said with what an operator should see. The database is a scratch one
 * filled by the fixture, and exports go to a temporary folder. Seams has to be set up before a
 * report is run.
 */
#include "Doubles.h"
#include "ReportRunner.h"
#include "ReportsFixture.h"
#include "StandardReports.h"
#include "TestMain.h"
#include "VMessage.h"
#include "frmExport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeView>

using namespace reportfix;

namespace {
const QString kLayouts = QStringLiteral(ZEL_SOURCE_DIR "/reports/layouts");

// Installs the seams for one test and takes them away again.
struct Seams
{
    ScriptedPrompter prompter;
    QList<QPair<int, QString>> outputs; // destination, title
    // The hook reads this at each output, so a test can make the printer fail halfway through.
    bool printerWorks = true;
    // The runner is given a pointer to the prompter and a hook that holds this object, so the
    // object must stay in place and outlive every run.
    Seams()
    {
        ReportRunnerSeams::setReportFolder(kLayouts);
        ReportRunnerSeams::setPrompter(&prompter);
        // Both destinations arrive here, window and printer. The output is noted before the result
        // is returned, so a failed one is listed too.
        ReportRunnerSeams::setOutputHook([this](int d, const ReportDocument& doc) {
            outputs.append({d, doc.title});
            return printerWorks;
        });
    }
    // Also runs when a failed check leaves the test early. Otherwise the next test would call into
    // an object that is gone.
    ~Seams()
    {
        ReportRunnerSeams::setReportFolder(QString());
        ReportRunnerSeams::setPrompter(nullptr);
        ReportRunnerSeams::setOutputHook(nullptr);
    }
};

// The marker text tells a file that cannot be opened from one that is empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

class TestOutput : public QObject
{
    Q_OBJECT
private slots:
    void runReportAsksThenShows()
    {
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        auto db = s.open();
        QVERIFY(buildWorkplace(*db));
        QVERIFY(installStandardReports(*db, QDate(1996, 3, 1), QDate(1996, 3, 10)));
        const int id = db->scalar(QStringLiteral("SELECT ReportId FROM Reports WHERE ReportName "
                                                 "= 'Time Card'"))
                           .toInt();
        Seams seams;
        MessageScript script;
        ReportVariables vars = LoadReportVariables(*db, id);
        // Only the first prompt gets an answer. The second keeps the value it offered, 3/10/1996,
        // as the next run shows.
        seams.prompter.answers << "3/4/1996";
        QCOMPARE(RunReport(*db, id, vars, kToWindow, nullptr), RunResult::Done);
        // The prompter notes the value offered and not the answer, so Start Date still shows
        // 3/1/1996 here.
        QCOMPARE(seams.prompter.asked, (QStringList{"Start Date=3/1/1996", "End Date=3/10/1996"}));
        // The second run starts from the first run's answers.
        QCOMPARE(RunReport(*db, id, vars, kToPrinter, nullptr), RunResult::Done);
        // mid(2) skips the two prompts of the first run.
        QCOMPARE(seams.prompter.asked.mid(2),
                 (QStringList{"Start Date=3/4/1996", "End Date=3/10/1996"}));
        QCOMPARE(seams.outputs.size(), 2);
        QCOMPARE(seams.outputs[1], (QPair<int, QString>{kToPrinter, "Time Card"}));
        QVERIFY(script.shown.isEmpty());
        // Closing a prompt cancels the run: nothing shown, printed or said.
        seams.prompter.answers << "3/5/1996" << ScriptedPrompter::kClose;
        QCOMPARE(RunReport(*db, id, vars, kToPrinter, nullptr), RunResult::Cancelled);
        // Three runs with two prompts each: the cancelled run was closed at its second prompt.
        QCOMPARE(seams.prompter.asked.size(), 6);
        QCOMPARE(seams.outputs.size(), 2);
        QVERIFY(script.shown.isEmpty());
        // A printer failure is the printing message.
        seams.printerWorks = false;
        QCOMPARE(RunReport(*db, id, vars, kToPrinter, nullptr), RunResult::RunFailed);
        QCOMPARE(script.texts(), QStringList{"Printing Error!  You may not have a printer "
                                             "selected for you computer."});
        QCOMPARE(script.shown[0].title, QStringLiteral("Error!"));
        // A query that fails names its cause instead.
        script.clear();
        // Puts an unknown column into the Time Card's expressions, so that its query fails.
        QVERIFY(db->execute(QStringLiteral("UPDATE ExpressionList SET Expression = 'NoSuchThing' "
                                           "WHERE ReportId = ? AND Expression = "
                                           "'PayHours.ReviewReason'"),
                            {id}));
        QCOMPARE(RunReport(*db, id, vars, kToWindow, nullptr), RunResult::RunFailed);
        QCOMPARE(script.shown.size(), 1);
        // printerWorks is still false, so the result alone would not tell the two failures apart.
        // The column's name in the only message shows that the query failed.
        QVERIFY2(script.shown[0].text.contains(QLatin1String("NoSuchThing")),
                 qPrintable(script.shown[0].text));
    }

    void exportDialog()
    {
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        auto db = s.open();
        QVERIFY(buildWorkplace(*db));
        QVERIFY(installStandardReports(*db, QDate(1996, 3, 1), QDate(1996, 3, 10)));
        const int id = db->scalar(QStringLiteral("SELECT ReportId FROM Reports WHERE ReportName "
                                                 "= 'Employee List'"))
                           .toInt();
        Seams seams;
        MessageScript script;
        ReportVariables vars;
        QTemporaryDir folder;
        // This file is the entry to click in the list, the witness that a refused name writes
        // nothing, and the file that the export replaces.
        QFile existing(folder.filePath(QStringLiteral("staff.csv")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("old\r\n");
        existing.close();

        frmExport w(*db, id, QStringLiteral("Employee List"), vars);
        QCOMPARE(w.windowTitle(), QStringLiteral("Export"));
        QCOMPARE(w.lblName->text(), QStringLiteral("Employee List"));
        QCOMPARE(w.optPrintFileType.size(), 7);
        QCOMPARE(w.optPrintFileType[5]->text(), QStringLiteral("Tab separated text"));
        QVERIFY(w.optPrintFileType[2]->isChecked());
        QCOMPARE(w.exportType(), 2);
        // No file name is given yet, so OK stays disabled.
        QVERIFY(!w.cmdOK->isEnabled());
        w.show();
        QCOMPARE(w.width(), 222);
        w.cmdBrowse->click();
        QCOMPARE(w.width(), 515);
        QVERIFY(w.fraBrowse->isVisible());
        w.optPrintFileType[5]->click();
        // The type is not simply the button's index: button 5 gives 6, while buttons 2 and 4 give
        // 2 and 4.
        QCOMPARE(w.exportType(), 6);
        // Type 4 stays chosen for the export below, which has to write comma separated text.
        w.optPrintFileType[4]->click();
        QCOMPARE(w.exportType(), 4);

        // Clicking a file of the folder fills the name and enables OK.
        w.setExportFolder(folder.path());
        auto* model = qobject_cast<QFileSystemModel*>(w.filFiles->model());
        QVERIFY(model);
        // QFileSystemModel reads a folder in the background, so the test waits for the row before
        // it asks for its index.
        QTRY_COMPARE(model->rowCount(w.filFiles->rootIndex()), 1);
        const QModelIndex file = model->index(0, 0, w.filFiles->rootIndex());
        // Item views take mouse events on their viewport, and visualRect() is in the viewport's
        // coordinates.
        QTest::mouseClick(w.filFiles->viewport(), Qt::LeftButton, {},
                          w.filFiles->visualRect(file).center());
        QCOMPARE(w.txtFileName->text(), QStringLiteral("staff.csv"));
        QVERIFY(w.cmdOK->isEnabled());

        // A typed folder is refused; the dialog stays.
        w.txtFileName->setText(QStringLiteral("../staff.csv"));
        w.cmdOK->click();
        QCOMPARE(script.shown.size(), 1);
        QVERIFY(w.isVisible());
        QCOMPARE(readAll(folder.filePath(QStringLiteral("staff.csv"))), QByteArray("old\r\n"));

        w.txtFileName->setText(QStringLiteral("staff.csv"));
        w.cmdOK->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        const QByteArray csv = readAll(folder.filePath(QStringLiteral("staff.csv")));
        QVERIFY2(csv.startsWith("ID,Name,Street"), csv.constData());
        // The name holds a comma, so it has to be quoted to stay one field.
        QVERIFY(csv.contains("\"Dana O'Neil, Jr.\""));
        // Still the one message from the refused name: replacing the existing file showed none.
        QCOMPARE(script.shown.size(), 1);
    }

    void exportPreparationFailureKeepsTheDialog()
    {
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        auto db = s.open();
        const int id = addReport(*db, QStringLiteral("R"), QString());
        QVERIFY(
            addListRow(*db, id, QStringLiteral("ExpressionList"), QStringLiteral("UserInfo.Name")));
        QVERIFY(addListRow(*db, id, QStringLiteral("TableList"), QStringLiteral("UserInfo")));
        QVERIFY(addCriterion(
            *db, id,
            {QStringLiteral("UserInfo.LunchDuration"), 0, true, QStringLiteral("N"), 0, true}));
        // The text "thirty" stands where LunchDuration needs a number, and this is what makes the
        // export fail.
        QVERIFY(addVariable(*db, id, QStringLiteral("N"), 0, QStringLiteral("thirty")));
        Seams seams;
        MessageScript script;
        ReportVariables vars = LoadReportVariables(*db, id);
        QTemporaryDir folder;
        frmExport w(*db, id, QStringLiteral("R"), vars);
        w.setExportFolder(folder.path());
        w.show();
        w.txtFileName->setText(QStringLiteral("out.txt"));
        w.cmdOK->click();
        QVERIFY(w.isVisible());
        // Only the last message is fixed here, so others may come before it.
        QCOMPARE(script.texts().last(), QStringLiteral("Error exporting to file!"));
        // The failure comes before the file is created, so not even an empty one is left.
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("out.txt"))));
    }
};

ZEL_TEST_MAIN_UI(TestOutput)
#include "tst_output.moc"
