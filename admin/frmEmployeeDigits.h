#pragma once

#include <QDialog>

class Database;
class QLabel;
class QPushButton;
class QRadioButton;

// Pads every stored employee ID with zeros when the ID length grows.
class frmEmployeeDigits : public QDialog
{
    Q_OBJECT
public:
    frmEmployeeDigits(Database& db, int newDigits, QWidget* parent);

    void LeftSide();
    void RightSide();
    // Rewrites every ID; false when the engine refused (the message has been shown).
    bool ChangeUserID();

    QRadioButton* optLeft;
    QRadioButton* optRight;
    QLabel* lblEx1;
    QLabel* lblEx2;
    QWidget* picArrow;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

signals:
    // The employee IDs may have changed (or were checked again); the opener shows them again.
    void employeesChanged();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void showExample(bool left);
    Database& m_db;
    int m_newDigits;
};
