// Renders the administration program's tabs and dialogs over the demo database into the folder
// given as argument.
#include "DemoData.h"
#include "ShotSupport.h"
#include "VMessage.h"
#include "frmAddEditUser.h"
#include "frmAddPersonalField.h"
#include "frmDeleteRename.h"
#include "frmEmployeeDigits.h"
#include "frmMain.h"
#include "frmPassword.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {
void save(QWidget* w, const QString& dir, const QString& name)
{
    w->show();
    QApplication::processEvents();
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}
} // namespace

int main(int argc, char** argv)
{
    // The shots never touch the settings of whoever runs them.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    Shots::begin(argc, argv);
    const QString dir = Shots::outDir();
    QuietMessages quiet; // no prompt interrupts the pictures

    std::unique_ptr<Database> db = Shots::openDemo(home);
    if (!db)
        return 1;
    frmMain main(std::move(db));
    main.FormLoad();
    main.resize(820, 600);

    main.tabMain->setCurrentIndex(frmMain::kReportsTab);
    save(&main, dir, QStringLiteral("frmMain_reports"));
    main.tabMain->setCurrentIndex(frmMain::kEmployeesTab);
    main.lstUserNames->setCurrentRow(3);
    main.lstPersonalInfo->setCurrentRow(1);
    save(&main, dir, QStringLiteral("frmMain_employees"));
    main.tabMain->setCurrentIndex(frmMain::kConfigurationTab);
    save(&main, dir, QStringLiteral("frmMain_configuration"));
    main.tabMain->setCurrentIndex(frmMain::kDefaultsTab);
    save(&main, dir, QStringLiteral("frmMain_defaults"));

    main.tabMain->setCurrentIndex(frmMain::kEmployeesTab);
    main.lstUserNames->setCurrentRow(3);
    {
        frmAddEditUser dlg(main.database(), *main.dsUsersInfo, &main);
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
        frmAddEditUser dlg(main.database(), *main.dsUsersInfo, &main);
        dlg.sMode = QStringLiteral("Add");
        dlg.LoadForm();
        save(&dlg, dir, QStringLiteral("frmAddEditUser_add"));
        dlg.hide();
    }
    {
        main.lstPersonalInfo->setCurrentRow(0);
        frmAddPersonalField dlg(*main.dsPersonalInfo, main.lstPersonalInfo->currentRow(), &main);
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
        frmDeleteRename dlg(main.database().location(), &main);
        save(&dlg, dir, QStringLiteral("frmDeleteRename"));
        dlg.hide();
    }
    {
        frmPassword dlg(main.database());
        dlg.txtPassword->setText(QStringLiteral("secret"));
        save(&dlg, dir, QStringLiteral("frmPassword"));
        dlg.hide();
    }
    main.hide();
    return 0;
}
