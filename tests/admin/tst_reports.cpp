// The Reports tab of the main window.
#include "TestMain.h"

#include "AdminFixture.h"
#include "Doubles.h"
#include "ReportsTab.h"
#include "TestSupport.h"
#include "frmMain.h"

#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

// Runs against a scratch database for each engine row: every test has a _data function that Qt
// Test calls first, and init() runs before each row. The one test here fills Reports, opens the
// main window on that database and checks which commands of the tab are enabled before and after a
// choice.
class TestReports : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetAdminSettings(); }

    void commandsFollowTheChosenReport_data() { addEngineRows(); }
    void commandsFollowTheChosenReport()
    {
        ZEL_SCRATCH(scratch);
        {
            // The block lets go of this handle before the main window opens the same database.
            auto db = scratch.open();
            QVERIFY(db->execute(QStringLiteral("INSERT INTO Reports (ReportName) VALUES (?), (?)"),
                                {QStringLiteral("Weekly hours"), QStringLiteral("Absences")}));
        }
        MessageScript script;
        auto main = openMain(scratch);
        control<QTabWidget>(*main, "tabMain")->setCurrentIndex(frmMain::kReportsTab);
        ReportsTab* tab = main->reportsTab();
        auto* list = tab->findChild<QListWidget*>(QStringLiteral("lstReportNames"));
        QVERIFY(list);
        QCOMPARE(list->count(), 2);
        // "Absences" was inserted second but is listed first, so the list is sorted by name and
        // not by insertion.
        QCOMPARE(list->item(0)->text(), QStringLiteral("Absences"));
        QCOMPARE(list->currentRow(), -1);
        const QStringList needChoice = {QStringLiteral("cmdPrintPreview"),
                                        QStringLiteral("cmdPrint"), QStringLiteral("cmdExport")};
        for (const QString& name : needChoice)
            QVERIFY2(!tab->findChild<QPushButton*>(name)->isEnabled(), qPrintable(name));
        QVERIFY(tab->findChild<QPushButton*>(QStringLiteral("cmdVisualBuilder"))->isEnabled());
        // Row 1 is "Weekly hours".
        list->setCurrentRow(1);
        for (const QString& name : needChoice)
            QVERIFY2(tab->findChild<QPushButton*>(name)->isEnabled(), qPrintable(name));
        // Choosing a report is no edit, so it must not make the tab ask about saving.
        QVERIFY(!tab->isDirty());
        QVERIFY(script.shown.isEmpty());
    }
};

ZEL_TEST_MAIN_UI(TestReports)
#include "tst_reports.moc"
