#pragma once

#include <QWidget>

class ConfigStore;
class Database;
class PopUpHelp;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
struct ConfigValues;
struct WriteResult;

// The Configuration tab of the administration window: fingerprint thresholds, the administrator
// password, employee ID length, rounding, lunch and tardy rules, the review and overtime
// thresholds, the site's time zone and clock tolerance, and the pop-up help choice.
// Its controls are its own; tests reach them by their object names.
class ConfigurationTab : public QWidget
{
    Q_OBJECT
public:
    explicit ConfigurationTab(QWidget* parent = nullptr);
    ~ConfigurationTab() override;

    void open(Database& db);
    void close();
    // Shows the stored row and forgets any change.
    void UpdateConfigurationTab();
    // Writes what the tab shows; false when nothing or not all of it was written.
    bool SaveConfiguration();
    bool isDirty() const { return m_changed; }
    // Drops the change marks without writing (the tab loads again when shown).
    void forgetChanges();

    bool helpShown() const;
    void setHelpShown(bool on);
    void addHints(PopUpHelp& help);

signals:
    // What the window shows is out of date (employee IDs rewritten, or a save given up).
    void refreshRequested();
    // The site's time zone or clock tolerance was saved: what depends on them is out of date.
    void siteChanged();

private:
    void scrollChanged(QScrollBar* bar);
    void markChanged();
    void UpdateConfigurationTabButtons();
    void setScroll(QScrollBar* bar, int value);
    void setControls(const ConfigValues& v);
    void setSiteZone(const QString& ianaName);
    void enablePassword(bool on);
    bool refusedWrite(const WriteResult& r);

    Database* m_db = nullptr;
    bool m_changed = false;
    bool m_passwordChanged = false;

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
    QGroupBox* fraReview;
    QLineEdit* txtOpenRecordHours;
    QLineEdit* txtOvertimeWeek;
    QLineEdit* txtOvertimeDay;
    QGroupBox* fraSite;
    QComboBox* cboSiteTimeZone;
    QLineEdit* txtClockSkew;
    QCheckBox* chkHelp;
    QPushButton* cmdDefault;
    QPushButton* cmdCancel;
    QPushButton* cmdSave;
};
