#pragma once

#include <QDialog>
#include <memory>

class Database;
class QLabel;
class QListWidget;
class QPushButton;
class RecordSet;

// The station's list of employees to enroll fingers for, opened by the administrator.
// The caller sets dbMain and shows it modally.
class frmUsersToEnroll : public QDialog
{
    Q_OBJECT
public:
    explicit frmUsersToEnroll(QWidget* parent = nullptr);
    ~frmUsersToEnroll() override;

    Database* dbMain = nullptr;

    QLabel* Label1;
    QListWidget* lstEmployees;
    QPushButton* cmdEnroll;
    QPushButton* cmdExit;

    // The employees set, list index k being its row k.
    RecordSet* employees() const { return m_employees.get(); }
    // Fills the list from the employees set (run when the window loads).
    void loadEmployees();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void lstEmployeesClick();
    void cmdEnrollClick();
    std::unique_ptr<RecordSet> m_employees;
    bool m_loaded = false;
};
