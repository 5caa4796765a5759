#pragma once

#include "DateTime.h"

#include <QDate>
#include <QDialog>
#include <QVariant>
#include <array>

class Database;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QToolButton;

// Who is clocked in right now: one line per open record.
class frmEmployeesIn : public QDialog
{
    Q_OBJECT
public:
    explicit frmEmployeesIn(QWidget* parent = nullptr);

    Database* dbMain = nullptr;
    QLabel* Label1;
    QListWidget* lstEmployeesIn;
    QPushButton* cmdOK;

    void FillList();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};

// An employee's clock records from a chosen day until now, newest first, with the total.
class frmReviewHours : public QDialog
{
    Q_OBJECT
public:
    explicit frmReviewHours(QWidget* parent = nullptr);

    Database* dbMain = nullptr;
    QString sUserId; // the station's ID box text

    QLabel* Label6;
    QLabel* lblName;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QListWidget* lstHours;
    QLabel* Label7;
    QLabel* lblFrom;
    QLabel* Label8;
    QLabel* lblTo;
    QWidget* spnDate;
    QToolButton* spnDateUp;   // one day later, never past the To date
    QToolButton* spnDateDown; // one day earlier
    QLabel* Label11;
    QLabel* lblHoursWorked;
    QLabel* Label12;
    QLabel* lblHoursAfterLunch; // the hours worked less the lunch deducted from them
    QPushButton* cmdOK;

    QDate dFrom;
    QDate dTo;

    void FillList();
    void SpinUp();
    void SpinDown();
    // Blanks appended until the text is as wide as the given screen units in the window's font.
    QString SpaceAdder(const QString& StringToAddSpace, int WidthOfText) const;

private:
    void showRange();
};

// The administrator password typed on screen; closes by itself after 20 seconds without a key.
class frmKeyboard : public QDialog
{
    Q_OBJECT
public:
    explicit frmKeyboard(QWidget* parent = nullptr);

    QVariant sPassword; // the stored hash of the expected password
    QString sErrorMessage;
    bool bSuccess = false;
    bool bTried = false; // OK was pressed (not closed by the time-out)

    QLabel* lblLabel;
    QLineEdit* txtPassword;
    QPushButton* cmdOK;
    QTimer* tmrTimeOut;
    std::array<QPushButton*, 38> cmdKey{};

    void cmdKey_Click(int index);
    void cmdOK_Click();

protected:
    void showEvent(QShowEvent* e) override;
};
