#pragma once

#include <QWidget>
#include <memory>

class Database;
class PopUpHelp;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class RecordSet;
class frmAddEditUser;
class frmAddPersonalField;

// The Employees tab of the administration window: the employee list with the chosen
// employee's details and personal information, and the commands on them. Its controls are its
// own; tests reach them by their object names.
class EmployeesTab : public QWidget
{
    Q_OBJECT
public:
    explicit EmployeesTab(QWidget* parent = nullptr);
    ~EmployeesTab() override;

    // Reads the employees and personal information fields; false when they could not be read.
    bool open(Database& db);
    // Lets go of the rows read (before the database they came from closes) and empties the lists.
    void close();
    // Fills the lists again from the database, keeping the choice where it can.
    void UpdateEmployeeTab();
    // The tab writes through its dialogs at once: it has nothing to save.
    bool isDirty() const { return false; }

    // The sets the add and edit dialogs work on; null before open().
    RecordSet* employees() const { return m_users.get(); }
    RecordSet* personalFields() const { return m_fields.get(); }
    // The tab shows what a dialog it opened reports as written.
    void follow(frmAddEditUser& dlg);
    void follow(frmAddPersonalField& dlg);

    void addHints(PopUpHelp& help);

signals:
    // What the window shows is out of date (an employee or field was written).
    void refreshRequested();
    void manualRequested();
    void schedulingRequested();
    // Manual clock entries need at least one employee.
    void manualAvailable(bool available);

private:
    void UpdateEmployeeTabButtons();
    void ShowEmployee();
    void showPersonalValue();
    void personalFieldChosen();
    void AddEmployee();
    void EditEmployee();
    void DeleteEmployee();
    void enrollEmployee();
    void openPersonalFieldDialog(const QString& mode);
    void DeletePersonalField();

    Database* m_db = nullptr;
    std::unique_ptr<RecordSet> m_users;
    std::unique_ptr<RecordSet> m_fields;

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
    QLabel* lblWrongPasswords;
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
};
