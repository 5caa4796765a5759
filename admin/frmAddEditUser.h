#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <memory>

class Database;
class RecordSet;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

// Adds a new employee or edits one, with the employee's personal information values.
class frmAddEditUser : public QDialog
{
    Q_OBJECT
public:
    frmAddEditUser(Database& db, RecordSet& users, QWidget* parent);
    ~frmAddEditUser() override;

    QString sMode = QStringLiteral("Add");
    bool bPasswordChanged = false;

    // Opens the sets, fills the lists and sets the mode's starting values.
    void LoadForm();
    // Edit mode: shows the employee at the current row of the employees set.
    void FillFromEmployee();
    bool bUserVerification();
    bool bUpdateEmployeeInformation();
    void UpdatePersonalInformation();
    void UpdateUserInfo();
    void DataLostFocus();

    // The personal information values typed while the dialog is open: (field id, text).
    QList<QPair<int, QString>> PendingValues;
    int nFieldBeingTyped = -1;

    Database& db;
    RecordSet& dsUsersInfo;
    std::unique_ptr<RecordSet> dsEnrolledFingers;
    std::unique_ptr<RecordSet> dsTemplates;
    std::unique_ptr<RecordSet> ssCustomPersonalFields;

    QFrame* fraMain;
    QTabWidget* tabUser;
    QLineEdit* txtUserId;
    QLineEdit* txtUserName;
    QComboBox* cboSchWk1;
    QComboBox* cboSchWk2;
    QCheckBox* chkRestrictToSchedule;
    QCheckBox* chkLunch;
    QLabel* lblLunch;
    QLineEdit* mskLunchDuration;
    QLabel* lblMinutes;
    QRadioButton* optFingerVer;
    QLabel* lblPrimaryFinger;
    QComboBox* cboPrimaryFinger;
    QRadioButton* optPasswordVer;
    QLabel* lblPassword;
    QLineEdit* txtPassword;
    QLabel* lblConfirm;
    QLineEdit* txtConfirm;
    QLineEdit* txtStreet;
    QLineEdit* txtCity;
    QLineEdit* txtState;
    QLineEdit* txtZip;
    QLineEdit* txtPhone1;
    QLineEdit* txtPhone2;
    QListWidget* lstCustomPersonalInfo;
    QLineEdit* txtData;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

signals:
    // The employee was written (added: a new one); the opener shows it.
    void employeeSaved(const QString& userId, const QString& name, bool added);
    void cancelled();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void optFingerVer_Click();
    void optPasswordVer_Click();
    void chkLunch_Click();
    void lstCustomPersonalInfo_Click();
    void cmdCancel_Click();
    void selectTemplate(QComboBox* c, const QVariant& id);
    QVariant templateIdOf(QComboBox* c) const;
    void fail(QWidget* focus, const QString& text);

    int m_userDigits = 0;
};
