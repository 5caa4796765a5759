#pragma once

#include <QWidget>

class Database;
class PopUpHelp;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The "New Emp. Defaults" tab of the administration window: what a new employee starts with.
// Its controls are its own; tests reach them by their object names.
class DefaultsTab : public QWidget
{
    Q_OBJECT
public:
    explicit DefaultsTab(QWidget* parent = nullptr);

    void open(Database& db);
    void close();
    // Shows the stored row and forgets any change.
    void UpdateDefaultsTab();
    // Writes what the tab shows; false (with the reason shown) when the engine refused.
    bool SaveDefaults();
    bool isDirty() const { return m_changed; }
    // Drops the change mark without writing (the tab loads again when shown).
    void forgetChanges();

    void addHints(PopUpHelp& help);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void markChanged();
    void UpdateDefaultsTabButtons();
    void checkClicked(QCheckBox* box, QLineEdit* minutes);

    Database* m_db = nullptr;
    bool m_changed = false;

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
};
