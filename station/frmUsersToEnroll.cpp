/*
 * Lists the employees by name and starts enrollment for the one selected. The list and the
 * m_employees set are tied by position, so a selected list row is turned into a set row by its
 * number, and the UserId is read from there. dbMain must be set before the first show, which loads
 * the list.
 */
#include "frmUsersToEnroll.h"

#include "Database.h"
#include "ListHelpers.h"
#include "Placement.h"
#include "VMessage.h"
#include "frmEnrollUser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Enroll starts disabled and follows the selection through lstEmployeesClick. Exit accepts the
// dialog, as there is nothing to cancel.
frmUsersToEnroll::frmUsersToEnroll(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUsersToEnroll"));
    setWindowTitle(QStringLiteral("Enroll Employees"));
    setModal(true);

    QFont big = font();
    big.setPointSize(12);

    Label1 = new QLabel(QStringLiteral("Employees To Enroll:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(big);
    lstEmployees = new QListWidget(this);
    lstEmployees->setObjectName(QStringLiteral("lstEmployees"));
    lstEmployees->setFont(big);
    lstEmployees->setMinimumSize(twipsToPixels(4200), twipsToPixels(3600));
    cmdEnroll = new QPushButton(QStringLiteral("Enroll Employee"), this);
    cmdEnroll->setObjectName(QStringLiteral("cmdEnroll"));
    cmdEnroll->setEnabled(false);
    cmdExit = new QPushButton(QStringLiteral("Exit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdEnroll);
    buttons->addStretch();
    buttons->addWidget(cmdExit);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(Label1);
    lay->addWidget(lstEmployees, 1);
    lay->addLayout(buttons);

    connect(lstEmployees, &QListWidget::itemSelectionChanged, this,
            &frmUsersToEnroll::lstEmployeesClick);
    connect(cmdEnroll, &QPushButton::clicked, this, &frmUsersToEnroll::cmdEnrollClick);
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here because deleting m_employees needs the full RecordSet type, which the header only
// declares.
frmUsersToEnroll::~frmUsersToEnroll() = default;

void frmUsersToEnroll::showEvent(QShowEvent* e)
{
    // A dialog can be shown more than once; the flag keeps the list and its selection from being
    // rebuilt. Loading comes before the base call, so the list is filled when the window appears.
    if (!m_loaded)
        loadEmployees();
    QDialog::showEvent(e);
    placeCentred(this, parentWidget());
}

void frmUsersToEnroll::loadEmployees()
{
    // Set before the query, so a failed load is not repeated at the next show. A direct call to
    // loadEmployees still reads again.
    m_loaded = true;
    lstEmployees->clear();
    cmdEnroll->setEnabled(false);
    if (!dbMain)
        return;
    m_employees = dbMain->openSet(QStringLiteral("Select UserId, Name From UserInfo"));
    if (!m_employees) {
        nShowMessage(dbMain->lastErrorText(), QStringLiteral("Error"), kInform, this);
        return;
    }
    // The list must keep the set's order, one item per row. Sorting or filtering it alone would
    // enroll the wrong employee.
    FillListFromColumn(*m_employees, QStringLiteral("Name"), lstEmployees);
}

// Keeps the button and the set's current row in step with the selection.
void frmUsersToEnroll::lstEmployeesClick()
{
    const QList<QListWidgetItem*> picked = lstEmployees->selectedItems();
    if (picked.isEmpty() || !m_employees) {
        cmdEnroll->setEnabled(false);
        return;
    }
    cmdEnroll->setEnabled(true);
    m_employees->setPosition(lstEmployees->row(picked.first()));
}

void frmUsersToEnroll::cmdEnrollClick()
{
    if (!dbMain || !m_employees || lstEmployees->selectedItems().isEmpty())
        return;
    // The set is moved again because employees() hands it out, and other code may have changed its
    // current row since the selection.
    m_employees->setPosition(lstEmployees->row(lstEmployees->selectedItems().first()));
    // Without a row at that position there is no UserId to enroll.
    if (!m_employees->hasRow())
        return;
    const QString userId = m_employees->text(QStringLiteral("UserId"));
    // Centred over the station window, like every window the station opens.
    QWidget* caller = parentWidget() ? parentWidget()->window() : this;
    StartEnrollment(*dbMain, userId, caller);
}
