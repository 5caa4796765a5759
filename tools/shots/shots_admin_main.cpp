// Renders the administration program's tabs and dialogs over the demo database into the folder
// given as argument.
#include "Audit.h"
#include "Clock.h"
#include "DemoData.h"
#include "EmployeesTab.h"
#include "ShotSupport.h"
#include "VMessage.h"
#include "frmAddEditUser.h"
#include "frmAddPersonalField.h"
#include "frmDeleteRename.h"
#include "frmEmployeeDigits.h"
#include "frmFirstRun.h"
#include "frmMain.h"
#include "frmPassword.h"
#include "frmPayPeriod.h"
#include "frmReview.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {
// Showing the widget and letting pending events run gives it its layout and contents before grab()
// draws it into name.png. The window stays visible afterwards, so each dialog block hides its own
// when done.
void save(QWidget* w, const QString& dir, const QString& name)
{
    w->show();
    QApplication::processEvents();
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Looks a child up by object name, at any depth below the window. findChild gives nullptr unless
// both the name and the type T match, and the callers use the result at once, so renaming a
// control in a form means changing the name here too.
template <typename T> T* control(QWidget& window, const char* name)
{
    return window.findChild<T*>(QLatin1String(name));
}
} // namespace

int main(int argc, char** argv)
{
    // The shots never touch the settings of whoever runs them.
    QTemporaryDir home;
    // Set before the application object and the windows exist, so settings paths looked up later
    // resolve inside the temporary folder. The same folder also receives Demo.zmr.
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    // Comes before the first window is built, because it also selects the simulated reader the
    // pictures should show.
    Shots::begin(argc, argv);
    const QString dir = Shots::outDir();
    QuietMessages quiet; // no prompt interrupts the pictures

    std::unique_ptr<Database> db = Shots::openDemo(home);
    if (!db)
        return 1;
    // The configuration as the pictures of the reports have it: overtime over 37.5 hours a
    // week and 7.5 hours a day, in a site with a zone of its own.
    if (!db->execute(QStringLiteral("UPDATE Config SET OvertimeWeekMinutes = 2250, "
                                    "OvertimeDayMinutes = 450, SiteTimeZone = 'America/Chicago'")))
        return 1;
    // The window takes over the connection and db is null from here on, so later code goes through
    // main.database(). The overtime limits are in minutes: 37.5 * 60 = 2250 and 7.5 * 60 = 450.
    frmMain main(std::move(db));
    main.FormLoad();
    main.resize(820, 600);

    control<QTabWidget>(main, "tabMain")->setCurrentIndex(frmMain::kReportsTab);
    save(&main, dir, QStringLiteral("frmMain_reports"));
    control<QTabWidget>(main, "tabMain")->setCurrentIndex(frmMain::kEmployeesTab);
    // Rows count from 0, so this picks the fourth employee in the list.
    control<QListWidget>(main, "lstUserNames")->setCurrentRow(3);
    control<QListWidget>(main, "lstPersonalInfo")->setCurrentRow(1);
    save(&main, dir, QStringLiteral("frmMain_employees"));
    control<QTabWidget>(main, "tabMain")->setCurrentIndex(frmMain::kConfigurationTab);
    save(&main, dir, QStringLiteral("frmMain_configuration"));
    control<QTabWidget>(main, "tabMain")->setCurrentIndex(frmMain::kDefaultsTab);
    save(&main, dir, QStringLiteral("frmMain_defaults"));

    control<QTabWidget>(main, "tabMain")->setCurrentIndex(frmMain::kEmployeesTab);
    control<QListWidget>(main, "lstUserNames")->setCurrentRow(3);
    {
        frmAddEditUser dlg(main.database(), *main.employeesTab()->employees(), &main);
        // The mode has to be set before LoadForm. Only the edit picture then calls
        // FillFromEmployee; the add dialog below leaves it out.
        dlg.sMode = QStringLiteral("Edit");
        dlg.LoadForm();
        dlg.FillFromEmployee();
        save(&dlg, dir, QStringLiteral("frmAddEditUser_edit"));
        dlg.tabUser->setCurrentIndex(1);
        dlg.lstCustomPersonalInfo->setCurrentRow(1);
        save(&dlg, dir, QStringLiteral("frmAddEditUser_personal"));
        dlg.hide();
    }
    {
        frmAddEditUser dlg(main.database(), *main.employeesTab()->employees(), &main);
        dlg.sMode = QStringLiteral("Add");
        dlg.LoadForm();
        save(&dlg, dir, QStringLiteral("frmAddEditUser_add"));
        dlg.hide();
    }
    {
        // Moves the selection from row 1, left by the employees picture, to row 0, and that row is
        // what the dialog receives.
        control<QListWidget>(main, "lstPersonalInfo")->setCurrentRow(0);
        frmAddPersonalField dlg(*main.employeesTab()->personalFields(),
                                control<QListWidget>(main, "lstPersonalInfo")->currentRow(), &main);
        dlg.sMode = QStringLiteral("Edit");
        dlg.LoadForm();
        save(&dlg, dir, QStringLiteral("frmAddPersonalField"));
        dlg.hide();
    }
    {
        frmEmployeeDigits dlg(main.database(), 5, &main);
        save(&dlg, dir, QStringLiteral("frmEmployeeDigits"));
        dlg.hide();
    }
    {
        frmFirstRun dlg;
        save(&dlg, dir, QStringLiteral("frmFirstRun"));
        dlg.hide();
    }
    {
        frmDeleteRename dlg(main.database().location(), &main);
        save(&dlg, dir, QStringLiteral("frmDeleteRename"));
        dlg.hide();
    }
    {
        frmPassword dlg(main.database());
        // The dialog is only shown, not run with exec(), so this text serves just to fill the box.
        dlg.txtPassword->setText(QStringLiteral("secret"));
        save(&dlg, dir, QStringLiteral("frmPassword"));
        dlg.hide();
    }
    {
        QString error;
        // Closes up to 30 days before the program's current date, for example 1 March on 31 March,
        // ahead of building the dialog that is pictured.
        periods::close(main.database(), currentTime().date().addDays(-30), &error);
        frmPayPeriod dlg(main.database(), &main);
        save(&dlg, dir, QStringLiteral("frmPayPeriod"));
        dlg.hide();
    }
    {
        frmReview dlg(main.database(), &main);
        save(&dlg, dir, QStringLiteral("frmReview"));
        dlg.hide();
    }
    // On return, locals go in reverse order: the window before the application, and the temporary
    // folder last.
    main.hide();
    return 0;
}
