#pragma once

#include <QDialog>

class Database;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The administrator password, asked at start-up and before another database is used.
class frmPassword : public QDialog
{
    Q_OBJECT
public:
    explicit frmPassword(Database& db, QWidget* parent = nullptr);

    bool bPasswordAccepted = false;

    QFrame* fraMain;
    QLabel* lblTitle;
    QLabel* lblPrompt;
    QLineEdit* txtPassword;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void cmdOK_Click();
    Database& m_db;
};

// True when the database asks for no administrator password or the right one was typed.
bool bAdminPasswordAccepted(Database& db, QWidget* parent = nullptr);
