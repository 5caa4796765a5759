#pragma once

#include <QDialog>

class Database;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// Closing pay periods up to a day, and opening them again with a reason.
class frmPayPeriod : public QDialog
{
    Q_OBJECT
public:
    frmPayPeriod(Database& db, QWidget* parent);

    QLabel* lblClosed;
    QDateEdit* dtpThrough;
    QPushButton* cmdClosePeriod;
    QCheckBox* chkReopenAll;
    QLineEdit* txtReason;
    QPushButton* cmdReopen;
    QPushButton* cmdExit;

    // Asks for confirmation, then closes the periods up to the chosen day.
    void ClosePeriod();
    // Asks for confirmation, then opens the periods after the chosen day (or all) again.
    void Reopen();

private:
    void showState();

    Database& m_db;
};
