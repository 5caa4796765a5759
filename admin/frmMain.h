#pragma once

#include "AdminLogic.h"
#include "Database.h"

#include <QHash>
#include <QMainWindow>
#include <QPair>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabWidget;
class QTimer;
class PopUpHelp;
class frmAddEditUser;
class frmAddPersonalField;
class frmEmployeeDigits;
class ReportsTab;

// The administration program's main window: reports, employees, configuration and the
// defaults for new employees, each on its tab.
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
    void UpdateEmployeeTab();
    void UpdateEmployeeTabButtons();
    void ShowEmployee();
    void UpdateConfigurationTab();
    void UpdateConfigurationTabButtons();
    bool SaveConfiguration();
    void UpdateDefaultsTab();
    void UpdateDefaultsTabButtons();
    bool SaveDefaults();

    void AddEmployee();
    void EditEmployee();
    void DeleteEmployee();
    void EnrollEmployee();
    void OpenPersonalFieldDialog(const QString& mode);
    // The window shows what a dialog it opened reports as written.
    void follow(frmAddEditUser& dlg);
    void follow(frmAddPersonalField& dlg);
    void follow(frmEmployeeDigits& dlg);
    void DeletePersonalField();

    void NewDatabase();
    void OpenOtherDatabase();
    void SwitchDatabase(std::unique_ptr<Database> db);

    void ShowPopUpHelp(const QString& text, const QString& position = {});
    PopUpHelp* popUpHelp() const { return m_help; }
    ReportsTab* reportsTab() const { return m_reportsTab; }

    // The window's result sets (Part of the shared state the dialogs work on).
    std::unique_ptr<RecordSet> dsUsersInfo;
    std::unique_ptr<RecordSet> dsPersonalInfo;
    std::unique_ptr<RecordSet> dsDefault;

    bool bConfigChanged = false;
    bool bDefaultsChanged = false;
    bool bAdminPasswordChanged = false;

    // Frame and tabs
    QFrame* fraMain;
    QTabWidget* tabMain;

    // Menus
    QAction* mnuNew;
    QAction* mnuOpen;
    QAction* mnuExit;
    QAction* mnuManual;
    QAction* mnuScheduling;
    QAction* mnuMagswipe;

    // Employees tab
    QGroupBox* fraEmployeeInformation;
    QLineEdit* txtSearchFor;
    QListWidget* lstUserNames;
    QLineEdit* txtUserId;
    QCheckBox* chkClocksOut;
    QLineEdit* txtLunchDuration;
    QLabel* lblMinutes;
    QLineEdit* txtVerifyUsing;
    QLabel* lblPrimaryFinger;
    QLineEdit* txtPrimaryFinger;
    QLineEdit* txtSchWk1;
    QLineEdit* txtSchWk2;
    QCheckBox* chkRestrictToSchedule;
    QGroupBox* fraAddress;
    QLineEdit* txtStreet;
    QLineEdit* txtCity;
    QLineEdit* txtState;
    QLineEdit* txtZip;
    QGroupBox* fraPhone;
    QLineEdit* txtPhone1;
    QLineEdit* txtPhone2;
    QGroupBox* fraPersonalInfo;
    QListWidget* lstPersonalInfo;
    QLineEdit* txtData;
    QPushButton* cmdAddPersonalInfoField;
    QPushButton* cmdEditPersonalInfoField;
    QPushButton* cmdDeletePersonalInfoField;
    QPushButton* cmdAddUser;
    QPushButton* cmdEditUser;
    QPushButton* cmdDeleteUser;
    QPushButton* cmdEnrollUser;
    QPushButton* cmdManualEntry;
    QPushButton* cmdScheduling;

    // Configuration tab
    QGroupBox* fraFingerprint;
    QScrollBar* hsbVerification;
    QScrollBar* hsbFalseFinger;
    QScrollBar* hsbHighSecurity;
    QScrollBar* hsbTimeout;
    QScrollBar* hsbValidationAttempts;
    QScrollBar* hsbEnrollmentScans;
    QLineEdit* txtVerification;
    QLineEdit* txtFalseFinger;
    QLineEdit* txtHighSecurity;
    QLineEdit* txtTimeout;
    QLineEdit* txtValidationAttempts;
    QLineEdit* txtEnrollmentScans;
    QCheckBox* chkDisplayFinger;
    QGroupBox* fraAdminPassword;
    QRadioButton* optNoPassword;
    QRadioButton* optPassword;
    QLabel* lblPassword;
    QLineEdit* txtPassword;
    QLabel* lblConfirm;
    QLineEdit* txtConfirm;
    QGroupBox* fraEmployeeConfig;
    QScrollBar* vsbEmployeeDigits;
    QScrollBar* vsbRoundTimes;
    QScrollBar* vsbHoursForLunch;
    QScrollBar* vsbTardyMinutes;
    QScrollBar* vsbRoundExample;
    QLineEdit* txtEmployeeDigits;
    QLineEdit* txtRoundTimes;
    QLineEdit* txtHoursForLunch;
    QLineEdit* txtTardyMinutes;
    QLabel* lblEmployeeDigitsEx;
    QLabel* lblRoundEx1;
    QLabel* lblRoundEx2;
    QCheckBox* chkHelp;
    QPushButton* cmdDefault;
    QPushButton* cmdCancel;
    QPushButton* cmdSave;

    // Defaults tab
    QGroupBox* fraVerificationType;
    QRadioButton* optDefPassword[2];
    QComboBox* cboFinger;
    QGroupBox* fraSchedules;
    QComboBox* cboWeek1;
    QComboBox* cboWeek2;
    QGroupBox* fraRestrict;
    QCheckBox* chkRestrict;
    QLineEdit* txtRestrictMin;
    QGroupBox* fraLunch;
    QCheckBox* chkLunchOut;
    QLineEdit* txtLunchOut;
    QPushButton* cmdDefaultCancel;
    QPushButton* cmdDefaultSave;

    static constexpr int kReportsTab = 0;
    static constexpr int kEmployeesTab = 1;
    static constexpr int kConfigurationTab = 2;
    static constexpr int kDefaultsTab = 3;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildMenus();
    QWidget* buildEmployeesTab();
    QWidget* buildConfigurationTab();
    QWidget* buildDefaultsTab();
    void connectHints();
    void restoreWindowPlace();
    void saveWindowPlace();

    void TabSwitch(int index);
    void lstPersonalInfo_Click();
    void ShowPersonalValue();
    void configScrollChanged(QScrollBar* bar);
    void MarkConfigChanged();
    void SetConfigControls(const ConfigValues& v);
    void MarkDefaultsChanged();
    void DefaultCheckClicked(QCheckBox* box, QLineEdit* minutes);
    void SetScroll(QScrollBar* bar, const QVariant& v);
    void OpenManual();
    void OpenScheduling();
    void OpenMagswipe();

    std::unique_ptr<Database> m_db;
    PopUpHelp* m_help;
    ReportsTab* m_reportsTab;
    bool m_loading = false;
};
