#pragma once

#include "Database.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QFrame;
class QTabWidget;
class PopUpHelp;
class ConfigurationTab;
class DefaultsTab;
class EmployeesTab;
class ReportsTab;

// The administration program's main window: the menus, the tab bar (reports, employees,
// configuration and the defaults for new employees, each a class of its own), the database in
// use and the window's place on the screen. Its controls are its own; tests reach them by their
// object names.
class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    // db: the database the start-up opened; the main window keeps it for the rest of the run.
    explicit frmMain(std::unique_ptr<Database> db, QWidget* parent = nullptr);
    ~frmMain() override;

    Database& database() { return *m_db; }

    // Start-up steps after the window is built: restore, splash, Config row, first tab.
    void FormLoad();

    void UpdateRecordsets();
    void UpdateForm();
    void UpdateTab();
    // The status bar's note of stations whose punches made while the server was away have not
    // all reached it; asked again every minute.
    void ShowStationQueues();
    // The status bar's count of the review list's rows that wait.
    void ShowReviewCount();

    void NewDatabase();
    void OpenOtherDatabase();
    void SwitchDatabase(std::unique_ptr<Database> db);
    // The database just opened: its configuration row made when it has none, every tab and the
    // station queues read from it.
    void ShowDatabase();

    void ShowPopUpHelp(const QString& text, const QString& position = {});
    PopUpHelp* popUpHelp() const { return m_help; }
    ReportsTab* reportsTab() const { return m_reportsTab; }
    EmployeesTab* employeesTab() const { return m_employeesTab; }
    ConfigurationTab* configurationTab() const { return m_configurationTab; }
    DefaultsTab* defaultsTab() const { return m_defaultsTab; }

    static constexpr int kReportsTab = 0;
    static constexpr int kEmployeesTab = 1;
    static constexpr int kConfigurationTab = 2;
    static constexpr int kDefaultsTab = 3;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildMenus();
    void connectHints();
    void restoreWindowPlace();
    void saveWindowPlace();
    void closeTabs();
    void forgetTabChanges();

    void TabSwitch(int index);
    void OpenManual();
    void OpenScheduling();
    void OpenMagswipe();
    void OpenPayPeriods();
    void OpenReview();
    void showReviewCount(int waiting); // -1: the list could not be read

    std::unique_ptr<Database> m_db;
    PopUpHelp* m_help;
    QFrame* fraMain;
    QTabWidget* tabMain;
    ReportsTab* m_reportsTab;
    EmployeesTab* m_employeesTab;
    ConfigurationTab* m_configurationTab;
    DefaultsTab* m_defaultsTab;
    QAction* mnuNew;
    QAction* mnuOpen;
    QAction* mnuExit;
    QAction* mnuManual;
    QAction* mnuScheduling;
    QAction* mnuMagswipe;
    QAction* mnuPayPeriods;
    QAction* mnuReview;
};
