// The visual report builder, driven through its controls, and the report it builds run from
// the main window's report tab.
#include "Dialogs.h"
#include "Doubles.h"
#include "ReportDesign.h"
#include "ReportRunner.h"
#include "ReportsFixture.h"
#include "ReportsTab.h"
#include "TestMain.h"
#include "frmExport.h"
#include "frmJoinCondition.h"
#include "frmNewReport.h"
#include "frmReportBuilder.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace reportfix;

namespace {

// The path is joined at compile time from a macro holding the source folder, so the expected files
// are found from whatever folder the tests run in.
const QString kGolden = QStringLiteral(ZEL_SOURCE_DIR "/tests/reports/golden");

// Gives the texts in the order shown, so one comparison covers content, order and number of items.
QStringList itemsOf(QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out.append(l->item(i)->text());
    return out;
}

// Gives the entries of the drop-down list; a text typed into an editable box is not among them.
QStringList itemsOf(QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out.append(c->itemText(i));
    return out;
}

// Selects the item of exactly this text; false when the list does not offer it.
bool pick(QListWidget* l, const QString& text)
{
    // An exact match is needed because one name can be part of another, such as Reports within a
    // longer text.
    const QList<QListWidgetItem*> found = l->findItems(text, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    // Goes through the widget's own selection, so the builder reacts and enables its buttons as it
    // does for a user.
    l->setCurrentItem(found.first());
    return true;
}

// New Report, answered with these texts, then the new report chosen in the list.
void newReport(frmReportBuilder& b, const QString& name, const QString& file)
{
    // Set up before the click, because the click opens the dialog and does not return until it is
    // closed. The texts are captured by value, as the handler runs later.
    onDialog<frmNewReport>([=](frmNewReport* d) {
        d->txtReportName->setText(name);
        d->txtFileName->setText(file);
        d->cmdOk->click();
    });
    b.cmdNewReport->click();
    // Making a report leaves none chosen in the list, so it has to be picked before the tabs can
    // be used.
    QVERIFY(pick(b.lstReports, name));
    QVERIFY(b.currentReportId() > 0);
}

// Adds a table; a join prompt, when one comes, is answered by `answer`.
void addTable(frmReportBuilder& b, const QString& table,
              std::function<void(frmJoinCondition*)> answer = {})
{
    b.tabReportBuilder->setCurrentIndex(frmReportBuilder::kTables);
    // Without an answer no handler is set here: the first table brings no prompt, and
    // tablesAndJoinPrompt sets its own handler beforehand.
    if (answer)
        onDialog<frmJoinCondition>(answer);
    QVERIFY2(pick(b.lstAvailableTables, table), qPrintable(table));
    // Clicking a disabled QPushButton does nothing and reports nothing, so the state is checked
    // first to get a clear failure.
    QVERIFY(b.cmdAddOneTable->isEnabled());
    b.cmdAddOneTable->click();
}

// A table name cannot be bound as a parameter, so it is put into the text; it comes from literals
// in this file. The report id is bound.
int rowsOf(Database& db, const char* table, int reportId)
{
    return db
        .scalar(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ReportId = ?").arg(QLatin1String(table)),
            {reportId})
        .toInt();
}

// A file that cannot be opened reads as empty bytes.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each test works on its own scratch database. QtTest calls init() and cleanup() around each test
// and each of its data rows, also when a check fails.
class TestBuilder : public QObject
{
    Q_OBJECT
private slots:
    // The layout files the builder writes for the reports made here go to a folder of the test.
    void init()
    {
        // A new folder each time, so a layout file of one test cannot be found by the next.
        m_layouts = std::make_unique<QTemporaryDir>();
        ReportRunnerSeams::setReportFolder(m_layouts->path());
    }
    void cleanup()
    {
        // The prompter is a local object of the test that set it and is already destroyed here, so
        // the pointer must not stay behind.
        ReportRunnerSeams::setPrompter(nullptr);
        ReportRunnerSeams::setReportFolder(QString());
        // Deletes the folder with its files, after the runner has stopped pointing at it.
        m_layouts.reset();
    }

    // Only the offered tables the database has; the first table asks nothing, the second offers
    // a join with the same-named field chosen, and "Don't Add" still adds the table.
    void tablesAndJoinPrompt_data() { addEngineRows(); }
    void tablesAndJoinPrompt()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        MessageScript script;
        frmReportBuilder b(*db);
        newReport(b, QStringLiteral("Hours"), QStringLiteral("Hours"));
        const int id = b.currentReportId();
        QCOMPARE(itemsOf(b.lstAvailableTables),
                 QStringList({"UserInfo", "Template", "FingerType", "HoursWorked", "Reports",
                              "Config", "Default", "AuditLog"}));

        // The handler below notes what it sees and the checks follow outside it, because a failed
        // QCOMPARE inside a lambda leaves just the lambda. The starting values of firstExisting
        // and firstAddable are the opposite of what is expected, so a handler that does not run
        // cannot pass.
        bool asked = false;
        QStringList newFields, existingTables;
        QString preselected, firstNewField;
        int firstExisting = 0;
        bool firstAddable = true;
        // Set before the first table is added and still waiting when the second one comes. That is
        // how the test proves that the first table asks nothing.
        onDialog<frmJoinCondition>([&](frmJoinCondition* d) {
            asked = true;
            QCOMPARE(d->windowTitle(), QStringLiteral("Add Join Condition to Criteria"));
            newFields = itemsOf(d->cboNewFields);
            firstNewField = d->cboNewFields->currentText();
            existingTables = itemsOf(d->cboExistingTables);
            // No field of UserInfo begins with HoursWorkedId: none is chosen, Add waits.
            firstExisting = d->cboExistingFields->currentIndex();
            firstAddable = d->cmdAddCriteria->isEnabled();
            // Choosing a field of the new table makes the dialog look for the same name in the
            // existing one. Both tables have UserId, so it is chosen on the other side and Add
            // becomes possible.
            d->cboNewFields->setCurrentText(QStringLiteral("UserId"));
            preselected = d->cboExistingFields->currentText();
            QVERIFY(d->cmdAddCriteria->isEnabled());
            d->cmdAddCriteria->click();
        });
        addTable(b, QStringLiteral("UserInfo"));
        // Checked between the two additions; after the second one it would no longer show which
        // table brought the prompt.
        QVERIFY(!asked);
        QCOMPARE(itemsOf(b.lstSelectedTables), QStringList{"UserInfo"});
        // A table that was added is no longer offered, so it cannot be added twice.
        QVERIFY(b.lstAvailableTables->findItems("UserInfo", Qt::MatchExactly).isEmpty());

        addTable(b, QStringLiteral("HoursWorked"));
        QVERIFY(asked);
        QCOMPARE(newFields, db->fieldNames(QStringLiteral("HoursWorked")));
        QCOMPARE(firstNewField, QStringLiteral("HoursWorkedId"));
        QCOMPARE(existingTables, QStringList{"UserInfo"});
        QCOMPARE(firstExisting, -1);
        QVERIFY(!firstAddable);
        QCOMPARE(preselected, QStringLiteral("UserId"));
        const QVector<Criterion> cs = readCriteria(*db, id);
        QCOMPARE(cs.size(), 1);
        // The new table stands on the left and the existing one on the right. Condition 0 is the
        // equals sign, as the statement in buildSeeAndRun shows.
        QCOMPARE(cs[0].leftExpression, QStringLiteral("HoursWorked.UserId"));
        QCOMPARE(cs[0].condition, 0);
        QCOMPARE(cs[0].rightExpression, QStringLiteral("UserInfo.UserId"));
        // The right side is the name of a field and not of a report variable, so no value is asked
        // for it at run time.
        QVERIFY(!cs[0].isVariable);
        QVERIFY(cs[0].andCriteria);

        // The reserved table name is written so that the query text can use it.
        addTable(b, QStringLiteral("Default"), [](frmJoinCondition* d) { d->cmdCancel->click(); });
        // The list offers the plain name and the stored text has the quotes around it, so the two
        // differ for this table.
        QCOMPARE(readReportList(*db, id, QStringLiteral("TableList")),
                 QStringList({"UserInfo", "HoursWorked", "\"Default\""}));
        // Still the one join from before: Cancel in the prompt drops the condition but not the
        // table.
        QCOMPARE(readCriteria(*db, id).size(), 1);
        QVERIFY(b.lstAvailableTables->findItems("Default", Qt::MatchExactly).isEmpty());
        b.tabReportBuilder->setCurrentIndex(frmReportBuilder::kDisplay);
        // The quotes are carried into the field names too, so an expression picked here can go
        // into the statement unchanged.
        QVERIFY(itemsOf(b.lstDisplayFieldNames).contains("\"Default\".LunchClockOut"));

        // A rename writes the row as it was read.
        onDialog<frmNewReport>([](frmNewReport* d) {
            // The file name is left alone, and the row read back below has to keep it as Hours.
            d->txtReportName->setText(QStringLiteral("Hours by week"));
            d->cmdOk->click();
        });
        b.cmdEditReport->click();
        ReportInfo info;
        QVERIFY(readReport(*db, id, &info));
        QCOMPARE(info.reportName, QStringLiteral("Hours by week"));
        QCOMPARE(info.fileName, QStringLiteral("Hours"));
        QVERIFY(script.shown.isEmpty());
    }

    // Nothing but New and Exit until a report is chosen; the tab buttons follow their lists.
    void enablingRules()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        auto db = scratch.open();
        // The rows are written before the builder is opened, so its first state comes from reading
        // a stored report and not from its own controls.
        const int id = addReport(*db, QStringLiteral("R"), QStringLiteral("R"));
        QVERIFY(addListRow(*db, id, QStringLiteral("TableList"), QStringLiteral("FingerType")));
        QVERIFY(addListRow(*db, id, QStringLiteral("ExpressionList"),
                           QStringLiteral("FingerType.Description")));
        MessageScript script;
        frmReportBuilder b(*db);
        QCOMPARE(b.windowTitle(), QStringLiteral("Visual Report Builder"));
        // Taking the focus gives the list a current row, which chooses no report.
        QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(b.lstReports, &focus);
        // Qt makes the first row current without selecting it, so the builder has to go by the
        // selection and not by the current row.
        QVERIFY(b.lstReports->selectedItems().isEmpty());
        QVERIFY(b.cmdNewReport->isEnabled() && b.cmdExit->isEnabled());
        QVERIFY(!b.cmdEditReport->isEnabled() && !b.cmdDeleteReport->isEnabled());
        QVERIFY(!b.cmdSeeSQL->isEnabled() && !b.tabReportBuilder->isEnabled());
        b.lstReports->setCurrentRow(0);
        QVERIFY(b.cmdEditReport->isEnabled() && b.cmdDeleteReport->isEnabled());
        QVERIFY(b.cmdSeeSQL->isEnabled() && b.tabReportBuilder->isEnabled());

        b.tabReportBuilder->setCurrentIndex(frmReportBuilder::kDisplay);
        // Description is already among the displayed expressions, which leaves FingerId as the one
        // field still offered.
        QCOMPARE(itemsOf(b.lstDisplayFieldNames), QStringList{"FingerType.FingerId"});
        QVERIFY(!b.cmdAddOneExpression->isEnabled());
        QVERIFY(b.cmdAddAllExpressions->isEnabled());
        QVERIFY(!b.cmdRemoveOneExpression->isEnabled());
        b.lstDisplayFieldNames->setCurrentRow(0);
        // Setting the current row sends no click signal. The click is what copies the name into
        // the expression box, and the text there is what enables Add.
        emit b.lstDisplayFieldNames->itemClicked(b.lstDisplayFieldNames->item(0));
        QCOMPARE(b.txtExpression->text(), QStringLiteral("FingerType.FingerId"));
        QVERIFY(b.cmdAddOneExpression->isEnabled());
        b.lstExpression->setCurrentRow(0);
        QVERIFY(b.cmdRemoveOneExpression->isEnabled());

        b.tabReportBuilder->setCurrentIndex(frmReportBuilder::kVariables);
        b.txtVariableName->setText(QStringLiteral("From"));
        b.txtDefaultValue->setText(QStringLiteral("1/1/1996"));
        // A name and a default value are not enough; the variable needs a type as well.
        QVERIFY(!b.cmdAddVariable->isEnabled());
        b.cboVariableType->setCurrentIndex(2);
        QVERIFY(b.cmdAddVariable->isEnabled());
        b.cmdAddVariable->click();
        QCOMPARE(itemsOf(b.lstVariableNames), QStringList{"From"});
        // Adding clears the entry fields, which turns the button off again until the next variable
        // is complete.
        QVERIFY(b.txtVariableName->text().isEmpty() && !b.cmdAddVariable->isEnabled());
        QVERIFY(!b.cmdRemoveVariable->isEnabled());
        b.lstVariableNames->setCurrentRow(0);
        // Type index 2 shows as Date, the type that the later tests use for their variables.
        QCOMPARE(b.lblType->text(), QStringLiteral("Type: Date"));
        QCOMPARE(b.lblDefault->text(), QStringLiteral("Default: 1/1/1996"));
        QVERIFY(b.cmdRemoveVariable->isEnabled());

        // With no type chosen the Group By tab offers nothing.
        b.tabReportBuilder->setCurrentIndex(frmReportBuilder::kGroupBy);
        QCOMPARE(b.cboGroupByType->currentIndex(), -1);
        QCOMPARE(b.lstGroupByAvailable->count(), 0);
        QVERIFY(!b.cmdAddAllGroupBy->isEnabled() && !b.cmdAddOneGroupBy->isEnabled());
        b.cboGroupByType->setCurrentIndex(0);
        // Type 0 offers both fields of the table, displayed or not.
        QCOMPARE(itemsOf(b.lstGroupByAvailable),
                 QStringList({"FingerType.FingerId", "FingerType.Description"}));
        b.cboGroupByType->setCurrentIndex(1);
        // With type 1 just Description is left, the one of the two fields that the report
        // displays.
        QCOMPARE(itemsOf(b.lstGroupByAvailable), QStringList{"FingerType.Description"});
        b.cmdAddAllGroupBy->click();
        // The last item has moved across, so the Add buttons go off and Remove All comes on.
        QCOMPARE(b.lstGroupByAvailable->count(), 0);
        QVERIFY(!b.cmdAddAllGroupBy->isEnabled() && b.cmdRemoveAllGroupBy->isEnabled());

        // After New no report is chosen: back to the first state.
        onDialog<frmNewReport>([](frmNewReport* d) {
            d->txtReportName->setText(QStringLiteral("S"));
            d->txtFileName->setText(QStringLiteral("S"));
            d->cmdOk->click();
        });
        b.cmdNewReport->click();
        QCOMPARE(itemsOf(b.lstReports), QStringList({"R", "S"}));
        // The report chosen earlier is not kept either, so what depends on a choice is off until
        // the user picks again.
        QCOMPARE(b.lstReports->currentRow(), -1);
        QVERIFY(!b.tabReportBuilder->isEnabled() && !b.cmdSeeSQL->isEnabled());
        QVERIFY(script.shown.isEmpty());
    }

    // A right-hand text picked from the list names a variable; the same text typed is literal.
    void typedRightTextIsLiteral()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        auto db = scratch.open();
        const int id = addReport(*db, QStringLiteral("R"), QStringLiteral("R"));
        QVERIFY(addVariable(*db, id, QStringLiteral("Start"), 2, QStringLiteral("1/1/1996")));
        MessageScript script;
        frmReportBuilder b(*db);
        // Keyboard focus needs a visible window, and the typed case goes through the focus and
        // real key events.
        b.show();
        b.lstReports->setCurrentRow(0);
        b.tabReportBuilder->setCurrentIndex(frmReportBuilder::kCriteria);
        QCOMPARE(itemsOf(b.cboCondition), conditionTexts());
        QCOMPARE(itemsOf(b.cboCriteriaRightExpression), QStringList{"Start"});

        // Adds one criterion with the right side either typed or picked from the list; the left
        // side and the condition are the same each time.
        const auto add = [&](bool typed, bool orConnective) {
            b.cboCriteriaLeftExpression->setEditText(QStringLiteral("HoursWorked.TimeIn"));
            // Index 5 is shown as >= in the list of criteria below.
            b.cboCondition->setCurrentIndex(5);
            QLineEdit* edit = b.cboCriteriaRightExpression->lineEdit();
            if (typed) {
                edit->setFocus();
                QTest::keyClicks(edit, QStringLiteral("Start"));
                // On Return an editable combo box can settle on the list entry that matches its
                // text. The text was typed all the same, so the criterion has to stay literal.
                QTest::keyClick(edit, Qt::Key_Return);
            } else {
                // The arrow key picks the one listed variable, as a user would without the mouse.
                QTest::keyClick(b.cboCriteriaRightExpression, Qt::Key_Down);
            }
            QCOMPARE(b.cboCriteriaRightExpression->currentText(), QStringLiteral("Start"));
            (orConnective ? b.optOrCriteria : b.optAndCriteria)->setChecked(true);
            QVERIFY(b.cmdAddCriteria->isEnabled());
            b.cmdAddCriteria->click();
        };
        add(true, false);
        add(false, true);
        const QVector<Criterion> cs = readCriteria(*db, id);
        QCOMPARE(cs.size(), 2);
        QVERIFY(!cs[0].isVariable);
        QVERIFY(cs[1].isVariable);
        QVERIFY(!cs[1].andCriteria);
        // A connective belongs to the criterion that follows but is shown at the end of the line
        // before it. The OR chosen for the second criterion thus appears on the first line, and
        // the last line ends without one.
        QCOMPARE(itemsOf(b.lstCriteriaExpressions),
                 QStringList({"HoursWorked.TimeIn >= Start OR", "HoursWorked.TimeIn >= Start"}));
        QVERIFY(script.shown.isEmpty());
    }

    // Removing a table leaves what names it; removing a criterion renumbers the rest.
    void removingLeavesWhatNamesIt_data() { addEngineRows(); }
    void removingLeavesWhatNamesIt()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        const int id = addReport(*db, QStringLiteral("R"), QStringLiteral("R"));
        QVERIFY(addListRow(*db, id, QStringLiteral("TableList"), QStringLiteral("UserInfo")));
        QVERIFY(
            addListRow(*db, id, QStringLiteral("ExpressionList"), QStringLiteral("UserInfo.Name")));
        QVERIFY(addListRow(*db, id, QStringLiteral("GroupBy"), QStringLiteral("UserInfo.Name")));
        QVERIFY(addListRow(*db, id, QStringLiteral("OrderBy"), QStringLiteral("UserInfo.Name")));
        // The three criteria differ in their right side alone, so the texts that remain show which
        // one was removed.
        for (const char* right : {"'A'", "'B'", "'C'"})
            QVERIFY(addCriterion(
                *db, id,
                {QStringLiteral("UserInfo.Name"), 0, false, QLatin1String(right), 0, true}));
        MessageScript script;
        frmReportBuilder b(*db);
        b.lstReports->setCurrentRow(0);
        b.tabReportBuilder->setCurrentIndex(frmReportBuilder::kTables);
        QVERIFY(pick(b.lstSelectedTables, QStringLiteral("UserInfo")));
        // Takes the table out of the report while its field is still displayed, grouped by and
        // ordered by.
        b.cmdRemoveOneTable->click();
        QCOMPARE(b.lstSelectedTables->count(), 0);
        QCOMPARE(rowsOf(*db, "TableList", id), 0);
        // Each of these lists keeps its one row, so adding the table again finds the expressions
        // as they were.
        for (const char* t : {"ExpressionList", "GroupBy", "OrderBy"})
            QVERIFY2(rowsOf(*db, t, id) == 1, t);

        b.tabReportBuilder->setCurrentIndex(frmReportBuilder::kCriteria);
        QCOMPARE(b.lstCriteriaExpressions->count(), 3);
        // The middle one is removed, since taking the last would leave no gap to close. Criterion
        // C has to move from place 3 to place 2.
        b.lstCriteriaExpressions->setCurrentRow(1);
        b.cmdRemoveCriteria->click();
        const QVector<Criterion> cs = readCriteria(*db, id);
        QCOMPARE(cs.size(), 2);
        QCOMPARE(cs[0].rightExpression, QStringLiteral("'A'"));
        QCOMPARE(cs[1].rightExpression, QStringLiteral("'C'"));
        QCOMPARE(cs[0].order, 1);
        QCOMPARE(cs[1].order, 2);

        b.tabReportBuilder->setCurrentIndex(frmReportBuilder::kOrderBy);
        b.cmdRemoveAllOrderBy->click();
        QCOMPARE(rowsOf(*db, "OrderBy", id), 0);
        // The name goes back to the offered ones although its table was removed, as the report
        // still displays it.
        QCOMPARE(itemsOf(b.lstOrderByAvailable), QStringList{"UserInfo.Name"});
        QVERIFY(script.shown.isEmpty());
    }

    // Renaming twice keeps each condition text once; bad names are refused with a message and
    // the dialog stays with what was typed.
    void renameAndRefusedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        // A name of blanks counts as empty.
        QTest::newRow("empty name") << "  "
                                    << "Weekly";
        QTest::newRow("empty file") << "Weekly"
                                    << "";
        // The stored report is called Absences, so names are compared without regard to case.
        QTest::newRow("same name") << "absences"
                                   << "Weekly";
        // The file name has to be unique as well, again without regard to case.
        QTest::newRow("same file") << "Weekly"
                                   << "ABSENT";
        // The file name becomes a layout file in the report folder, so it has to be a bare name:
        // separators and the dots of a parent folder are refused.
        QTest::newRow("slash") << "Weekly"
                               << "sub/Weekly";
        QTest::newRow("backslash") << "Weekly"
                                   << "..\\Weekly";
        QTest::newRow("dots") << "Weekly"
                              << "..";
    }
    void renameAndRefusedNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        auto db = scratch.open();
        // The one report that the rows for equal names clash with; it is also the one renamed
        // further down.
        QVERIFY(addReport(*db, QStringLiteral("Absences"), QStringLiteral("Absent")) > 0);
        MessageScript script;
        frmReportBuilder b(*db);
        bool stayed = false;
        onDialog<frmNewReport>([&](frmNewReport* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Enter Report Name"));
            d->txtReportName->setText(name);
            d->txtFileName->setText(file);
            d->cmdOk->click();
            // Noted before Cancel closes the dialog. Both parts count: the window is still open,
            // and the typed file name was not cleared or corrected.
            stayed = d->isVisible() && d->txtFileName->text() == file;
            d->cmdCancel->click();
        });
        b.cmdNewReport->click();
        QVERIFY(stayed);
        QCOMPARE(script.shown.size(), 1);
        // The refused name added no report; the one counted was there before.
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM Reports")).toInt(), 1);

        // Renamed twice, its own names may stay; the condition box lists each text once.
        for (const char* newName : {"Absences", "Absences by week"}) {
            // The row is chosen again in each round, so that Edit has a report to work on.
            b.lstReports->setCurrentRow(0);
            onDialog<frmNewReport>([&b, newName](frmNewReport* d) {
                QCOMPARE(d->txtReportName->text(), b.lstReports->item(0)->text());
                QCOMPARE(d->txtFileName->text(), QStringLiteral("Absent"));
                d->txtReportName->setText(QLatin1String(newName));
                d->cmdOk->click();
            });
            b.cmdEditReport->click();
            QCOMPARE(b.lstReports->item(0)->text(), QLatin1String(newName));
        }
        // The one message is the refusal from above, so neither rename brought another.
        QCOMPARE(script.shown.size(), 1);
        // The boxes are compared with the complete lists, so a second filling after a rename would
        // show as doubled texts.
        QCOMPARE(itemsOf(b.cboCondition), conditionTexts());
        QCOMPARE(itemsOf(b.cboVariableType), variableTypeTexts());
        QCOMPARE(itemsOf(b.cboGroupByType), groupByTypeTexts());
    }

    // Delete asks first; only Yes removes the report and its rows.
    void deleteReport_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("gone");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
    }
    void deleteReport()
    {
        QFETCH(int, answer);
        QFETCH(bool, gone);
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        auto db = scratch.open();
        const int id = addReport(*db, QStringLiteral("R"), QStringLiteral("R"));
        QVERIFY(addListRow(*db, id, QStringLiteral("TableList"), QStringLiteral("UserInfo")));
        frmReportBuilder b(*db);
        b.lstReports->setCurrentRow(0);
        QString asked;
        // This question comes as a real QMessageBox, so it is answered by clicking its button and
        // not through a MessageScript.
        onDialog<QMessageBox>([&](QMessageBox* m) {
            asked = m->windowTitle() + QLatin1Char('|') + m->text();
            m->button(QMessageBox::StandardButton(answer))->click();
        });
        b.cmdDeleteReport->click();
        QCOMPARE(asked, QStringLiteral(
                            "Confirm delete|Are you sure you want to delete the selected report?"));
        QCOMPARE(b.lstReports->count(), gone ? 0 : 1);
        // The rows that belong to the report go with it or stay with it; none may remain without
        // its report.
        QCOMPARE(rowsOf(*db, "TableList", id), gone ? 0 : 1);
        // After Yes no report is chosen and the tabs go off; after No the choice is kept.
        QCOMPARE(b.tabReportBuilder->isEnabled(), !gone);
    }

    // Another user's lock: the write is refused with Retry / Cancel, and Cancel keeps nothing.
    void lockedWriteOffersRetry_data() { addEngineRows(); }
    void lockedWriteOffersRetry()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open(200);
        const int id = addReport(*db, QStringLiteral("R"), QStringLiteral("R"));
        QVERIFY(addListRow(*db, id, QStringLiteral("TableList"), QStringLiteral("UserInfo")));
        MessageScript script;
        frmReportBuilder b(*db);
        b.lstReports->setCurrentRow(0);
        b.tabReportBuilder->setCurrentIndex(frmReportBuilder::kDisplay);
        // A second connection takes the part of the other user and holds its write transaction
        // open during the click.
        auto other = scratch.open(200);
        QVERIFY(other->beginWrite());
        // On PostgreSQL an open transaction alone does not stop inserts from another one.
        // EXCLUSIVE mode conflicts with the lock an INSERT takes but still lets plain reads
        // through, so the builder can show its lists and fails at the write.
        if (scratch.isPostgres())
            QVERIFY(other->execute(QStringLiteral("LOCK TABLE ExpressionList IN EXCLUSIVE MODE")));
        b.cmdAddAllExpressions->click();
        // One message shows that Cancel was taken as final and the write was not tried again.
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(script.shown[0].title, QStringLiteral("Error!"));
        QCOMPARE(script.shown[0].style, int(kRetryCancel));
        // The lock is given up before the rows are counted, so the count shows what the builder
        // left behind and not a wait.
        other->rollback();
        QCOMPARE(rowsOf(*db, "ExpressionList", id), 0);
        // The window has to agree with the database: nothing moved across, so Add All is still
        // possible.
        QCOMPARE(b.lstExpression->count(), 0);
        QVERIFY(b.cmdAddAllExpressions->isEnabled());
    }

    // The held button shows an item's whole text beside the pointer; letting go hides it.
    void fullTextPopUp()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        auto db = scratch.open();
        const int id = addReport(*db, QStringLiteral("R"), QStringLiteral("R"));
        const QString longText = QStringLiteral("CASE WHEN HoursWorked.TotalTime > 480 THEN "
                                                "HoursWorked.TotalTime - 480 ELSE 0 END");
        // Written straight to the table, as the text is what matters here and not how it was
        // entered.
        QVERIFY(addListRow(*db, id, QStringLiteral("ExpressionList"), longText));
        frmReportBuilder b(*db);
        b.show();
        // The place of an item and mouse events need a window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        b.lstReports->setCurrentRow(0);
        b.tabReportBuilder->setCurrentIndex(frmReportBuilder::kDisplay);
        // An item view gets its mouse events through the viewport, and visualItemRect gives
        // positions within it, so both have to refer to the same widget.
        QWidget* vp = b.lstExpression->viewport();
        const QPoint at = b.lstExpression->visualItemRect(b.lstExpression->item(0)).center();
        QTest::mousePress(vp, Qt::LeftButton, {}, at);
        // Waits for the text, since it need not be there at the moment the button goes down.
        QTRY_VERIFY(b.txtAdditionalInfo->isVisible());
        QCOMPARE(b.txtAdditionalInfo->text(), longText);
        // Normally the text starts to the right of the pointer. A wide one would run out of the
        // window, so it may also end flush with the right edge; both positions are mapped to the
        // builder before they are compared.
        QVERIFY(b.txtAdditionalInfo->x() > vp->mapTo(&b, at).x() ||
                b.txtAdditionalInfo->x() + b.txtAdditionalInfo->width() == b.width());
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
        // Checked without waiting: the text has to be gone as soon as the button is released.
        QVERIFY(!b.txtAdditionalInfo->isVisible());
    }

    // The example of the user guide, end to end: built through the windows, its statement seen
    // with See SQL, and run from the report tab to a comma separated file.
    void buildSeeAndRun_data() { addEngineRows(); }
    void buildSeeAndRun()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        // Gives known records in March 1996, so the sums in the exported file can be worked out by
        // hand.
        QVERIFY(buildWorkplace(*db));
        ScriptedPrompter prompter;
        // Replaces the windows that ask for variable values. It notes each question with the value
        // offered and takes the answers from its queue.
        ReportRunnerSeams::setPrompter(&prompter);
        MessageScript script;

        ReportsTab tab;
        QVERIFY(tab.open(*db));
        tab.UpdateReportsTab();
        auto* names = tab.findChild<QListWidget*>(QStringLiteral("lstReportNames"));
        // Starts with no report, so the one listed later must come from the builder.
        QCOMPARE(names->count(), 0);

        bool built = false;
        // The builder runs inside the click on cmdVisualBuilder, so all the work on it happens in
        // this handler. The dialogs it opens in turn get handlers of their own, set just before
        // the click that opens them.
        onDialog<frmReportBuilder>([&](frmReportBuilder* b) {
            newReport(*b, QStringLiteral("Worked hours"), QStringLiteral("WorkedHours"));
            addTable(*b, QStringLiteral("UserInfo"));
            addTable(*b, QStringLiteral("HoursWorked"), [](frmJoinCondition* d) {
                d->cboNewFields->setCurrentText(QStringLiteral("UserId"));
                d->cmdAddCriteria->click();
            });
            b->tabReportBuilder->setCurrentIndex(frmReportBuilder::kDisplay);
            QVERIFY(pick(b->lstDisplayFieldNames, QStringLiteral("UserInfo.Name")));
            // A double click adds the field at once, while the sum has to be typed and added with
            // the button. Both ways end in the same list, in the order used.
            emit b->lstDisplayFieldNames->itemDoubleClicked(b->lstDisplayFieldNames->currentItem());
            b->txtExpression->setText(QStringLiteral("SUM(HoursWorked.TotalTime)"));
            b->cmdAddOneExpression->click();
            QCOMPARE(itemsOf(b->lstExpression),
                     QStringList({"UserInfo.Name", "SUM(HoursWorked.TotalTime)"}));

            b->tabReportBuilder->setCurrentIndex(frmReportBuilder::kVariables);
            // The defaults lie in January, outside the records, so a run that ignored the answers
            // would not give the expected sums.
            for (const auto& [name, value] :
                 {std::pair{"FromDate", "1/1/1996"}, std::pair{"ToDate", "1/2/1996"}}) {
                b->txtVariableName->setText(QLatin1String(name));
                b->cboVariableType->setCurrentIndex(2);
                b->txtDefaultValue->setText(QLatin1String(value));
                b->cmdAddVariable->click();
            }
            b->tabReportBuilder->setCurrentIndex(frmReportBuilder::kCriteria);
            // Condition 5 with FromDate gives >= and condition 2 with ToDate gives <. The first
            // day is counted and the end day is not.
            for (const auto& [condition, variable] : {std::pair{5, 0}, std::pair{2, 1}}) {
                b->cboCriteriaLeftExpression->setEditText(QStringLiteral("HoursWorked.TimeIn"));
                b->cboCondition->setCurrentIndex(condition);
                b->cboCriteriaRightExpression->setCurrentIndex(variable);
                // setCurrentIndex does not send the activated signal, and that signal is what
                // tells a pick from the list. Without it the text would be taken as literal.
                emit b->cboCriteriaRightExpression->activated(variable);
                b->cmdAddCriteria->click();
            }
            b->tabReportBuilder->setCurrentIndex(frmReportBuilder::kGroupBy);
            b->cboGroupByType->setCurrentIndex(1);
            QVERIFY(pick(b->lstGroupByAvailable, QStringLiteral("UserInfo.Name")));
            b->cmdAddOneGroupBy->click();
            b->tabReportBuilder->setCurrentIndex(frmReportBuilder::kOrderBy);
            QVERIFY(pick(b->lstOrderByAvailable, QStringLiteral("UserInfo.Name")));
            b->cmdAddOneOrderBy->click();

            // Queued before See SQL, which asks for the two values in the order the variables were
            // added.
            prompter.answers << "3/1/1996"
                             << "3/10/1996";
            b->cmdSeeSQL->click();
            // Set after the steps above, so a handler that left early on a failed check is noticed
            // outside.
            built = true;
            b->cmdExit->click();
        });
        tab.findChild<QPushButton*>(QStringLiteral("cmdVisualBuilder"))->click();
        QVERIFY(built);
        // Each question is noted with the value before the answer, here the defaults given in the
        // builder.
        QCOMPARE(prompter.asked, QStringList({"FromDate=1/1/1996", "ToDate=1/2/1996"}));
        const bool pg = scratch.isPostgres();
        // The engines write a date differently: PostgreSQL takes a DATE literal, the other one a
        // text with the time at midnight.
        const QString from =
            pg ? QStringLiteral("DATE '1996-03-01'") : QStringLiteral("'1996-03-01 00:00:00'");
        const QString to =
            pg ? QStringLiteral("DATE '1996-03-10'") : QStringLiteral("'1996-03-10 00:00:00'");
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(script.shown[0].title, QStringLiteral("SQL String"));
        // The join made with the second table comes first, followed by the two date limits, joined
        // with And. The variables are replaced by their values, so the text shown can be run as it
        // stands.
        QCOMPARE(script.shown[0].text,
                 QStringLiteral("Select UserInfo.Name, SUM(HoursWorked.TotalTime) From UserInfo, "
                                "HoursWorked Where HoursWorked.UserId = UserInfo.UserId And "
                                "HoursWorked.TimeIn >= %1 And HoursWorked.TimeIn < %2 Group By "
                                "UserInfo.Name Order By UserInfo.Name")
                     .arg(from, to));

        // The tab lists the new report at once, and it runs in the automatic layout file the
        // builder wrote when the report was made.
        QVERIFY(QFile::exists(QDir(m_layouts->path()).filePath(QStringLiteral("WorkedHours.rpt"))));
        // The names are read from the tab that was open all along, so it has to refresh itself
        // when the builder closes.
        QCOMPARE(itemsOf(names), QStringList{"Worked hours"});
        names->setCurrentRow(0);
        QTemporaryDir out;
        onDialog<frmExport>([&](frmExport* e) {
            e->setExportFolder(out.path());
            // Index 4 is the choice for a comma separated file.
            e->optPrintFileType[4]->click();
            e->txtFileName->setText(QStringLiteral("worked.csv"));
            e->cmdOK->click();
        });
        // From 4 March up to but not including the 9th, the fixture's minutes add up to 510 + 495
        // + 480 + 240 = 1725 for Ann Baker, 473 + 320 = 793 for Carl Diaz and 240 for the third
        // employee. The report has no criterion on the type, so absences count too.
        prompter.answers << "3/4/1996"
                         << "3/9/1996";
        tab.findChild<QPushButton*>(QStringLiteral("cmdExport"))->click();
        // The first two questions belong to See SQL. This time the values offered are the answers
        // given there, so an answer is kept with the report as its next default.
        QCOMPARE(prompter.asked.mid(2), QStringList({"FromDate=3/1/1996", "ToDate=3/10/1996"}));
        // Still the one message of See SQL, so the export had nothing to report.
        QCOMPARE(script.shown.size(), 1);
        const QByteArray csv = readAll(out.filePath(QStringLiteral("worked.csv")));
        QCOMPARE(csv, readAll(kGolden + QStringLiteral("/builder/values.csv")));
    }

private:
    // Held by pointer so that init() can make a new folder and cleanup() can delete it at a set
    // moment.
    std::unique_ptr<QTemporaryDir> m_layouts;
};

ZEL_TEST_MAIN_UI(TestBuilder)
#include "tst_builder.moc"
