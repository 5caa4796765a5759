#pragma once

#include <QDialog>

class Database;
class QLabel;
class QPushButton;
class QRadioButton;
class frmMain;

// Pads every stored employee ID with zeros when the ID length grows.
class frmEmployeeDigits : public QDialog
{
    Q_OBJECT
public:
    frmEmployeeDigits(Database& db, int newDigits, frmMain* main);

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

protected:
    void showEvent(QShowEvent* e) override;

private:
    void showExample(bool left);
    Database& m_db;
    int m_newDigits;
    frmMain* m_main;
};
