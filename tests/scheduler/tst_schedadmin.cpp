// The scheduler opened from the administration window: what it assigns is what the main
// window's employee editor then shows and saves, with no conflict reported.
#include "AdminFixture.h"
#include "Dialogs.h"
#include "Doubles.h"
#include "EmployeesTab.h"
#include "TestMain.h"
#include "frmAddEditUser.h"
#include "frmMain.h"
#include "frmSchedule.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

// Runs one scheduler round trip through the real main window for each row that addEngineRows
// supplies. It seeds one employee and one template, opens the scheduler from cmdScheduling,
// assigns the template to the odd week there and checks the stored ID through the main window's
// own Database. It then opens the employee editor on that same employee, renames the person and
// saves. The save must raise no message and must leave the assigned template in place, so the
// editor has to work from data read after the scheduler closed.
class TestSchedAdmin : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetAdminSettings(); }

    void employeeEditorAfterScheduler_data() { addEngineRows(); }
    void employeeEditorAfterScheduler()
    {
        ZEL_SCRATCH(scratch);
        MessageScript script;
        int tmpl = 0;
        {
            auto db = scratch.open();
            workplace::addEmployee(*db, QStringLiteral("101"), QStringLiteral("Abbott, Mara"));
            tmpl = workplace::addTemplate(*db, QStringLiteral("Nights"));
        }
        auto main = openMain(scratch);
        Database& db = main->database();
        auto* tabs = control<QTabWidget>(*main, "tabMain");
        auto* names = control<QListWidget>(*main, "lstUserNames");
        auto* scheduling = control<QPushButton>(*main, "cmdScheduling");
        tabs->setCurrentIndex(frmMain::kEmployeesTab);
        names->setCurrentRow(0);
        QVERIFY(scheduling->isEnabled());

        bool assigned = false;
        // Registered before cmdScheduling is clicked, since assigned is checked straight after
        // that click returns.
        onDialog<frmSchedule>([&](frmSchedule* w) {
            part<QTabWidget>(w, "tabSchedule")->setCurrentIndex(frmSchedule::TabEmployees);
            part<QListWidget>(w, "lstENames")->item(0)->setSelected(true);
            part<QListWidget>(w, "lstENames")->setCurrentRow(0, QItemSelectionModel::Select);
            const int i = part<QComboBox>(w, "cboOddWeek")->findText(QStringLiteral("Nights"));
            part<QComboBox>(w, "cboOddWeek")->setCurrentIndex(i);
            // setCurrentIndex alone does not emit activated, which Qt keeps for a user's choice,
            // so the signal is sent by hand.
            emit part<QComboBox>(w, "cboOddWeek")->activated(i);
            // findText gives -1 for a missing name, so i > 0 means that Nights was found and is
            // not the first entry.
            assigned = i > 0;
            part<QPushButton>(w, "cmdExit")->click();
        });
        scheduling->click();
        QVERIFY(assigned);
        // Queries the table at each call, so the same check serves after the scheduler and again
        // after the editor's save.
        auto week1 = [&] {
            return db
                .scalar(QStringLiteral("SELECT SchTempIdWeek1 FROM UserInfo WHERE UserId = "
                                       "'101'"))
                .toInt();
        };
        QCOMPARE(week1(), tmpl);

        names->setCurrentRow(0);
        EmployeesTab* employees = main->employeesTab();
        QVERIFY(employees->employees()->setPosition(0));
        frmAddEditUser dlg(db, *employees->employees(), main.get());
        employees->follow(dlg);
        dlg.sMode = QStringLiteral("Edit");
        dlg.LoadForm();
        dlg.FillFromEmployee();
        dlg.txtUserName->setText(QStringLiteral("Abbott, Mara J."));
        dlg.cmdOK->click();
        QVERIFY2(script.shown.isEmpty(), qPrintable(script.texts().join(QLatin1Char('|'))));
        QCOMPARE(week1(), tmpl);
        QCOMPARE(
            db.scalar(QStringLiteral("SELECT Name FROM UserInfo WHERE UserId = '101'")).toString(),
            QStringLiteral("Abbott, Mara J."));
    }
};

ZEL_TEST_MAIN_UI(TestSchedAdmin)
#include "tst_schedadmin.moc"
