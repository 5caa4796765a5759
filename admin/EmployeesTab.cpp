/*
 * Shows one employee at a time beside a list of names, with the custom personal fields underneath,
 * and starts the dialogs and deletions that change them. Two record sets stay open between open()
 * and close(), and row i of a list stands for row i of its set; so each set is requeried together
 * with its list and positioned before its current row is used. Choosing a name runs
 * ShowEmployee(), which fills the boxes and then sets the buttons. After a change the tab emits
 * refreshRequested and relies on its listener to reload it.
 */
#include "EmployeesTab.h"

#include "AdminLogic.h"
#include "Database.h"
#include "EmployeeStore.h"
#include "ListHelpers.h"
#include "PopUpHelp.h"
#include "TabControls.h"
#include "VMessage.h"
#include "frmAddEditUser.h"
#include "frmAddPersonalField.h"
#include "frmEnrollUser.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace tabcontrols;

// Builds the outer frame with its three columns and the personal fields below them, then the row
// of buttons, and connects the signals last. No employee is read here; open() and
// UpdateEmployeeTab() do that.
EmployeesTab::EmployeesTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabEmployees"));
    fraEmployeeInformation = frame(QStringLiteral(" Employee Information "), this,
                                   QStringLiteral("fraEmployeeInformation"));
    QWidget* f = fraEmployeeInformation;
    txtSearchFor = named(new QLineEdit(f), QStringLiteral("txtSearchFor"));
    lstUserNames = named(new QListWidget(f), QStringLiteral("lstUserNames"));
    lstUserNames->setMinimumWidth(170);
    txtUserId = lockedBox(f, QStringLiteral("txtUserId"));
    chkClocksOut = named(new QCheckBox(QStringLiteral("Subtract time for lunch"), f),
                         QStringLiteral("chkClocksOut"));
    txtLunchDuration = lockedBox(f, QStringLiteral("txtLunchDuration"));
    txtLunchDuration->setFixedWidth(44);
    lblMinutes = named(new QLabel(QStringLiteral("Minutes"), f), QStringLiteral("lblMinutes"));
    txtVerifyUsing = lockedBox(f, QStringLiteral("txtVerifyUsing"));
    lblPrimaryFinger =
        named(new QLabel(QStringLiteral("Primary Finger:"), f), QStringLiteral("lblPrimaryFinger"));
    txtPrimaryFinger = lockedBox(f, QStringLiteral("txtPrimaryFinger"));
    txtSchWk1 = lockedBox(f, QStringLiteral("txtSchWk1"));
    txtSchWk2 = lockedBox(f, QStringLiteral("txtSchWk2"));
    chkRestrictToSchedule = named(new QCheckBox(QStringLiteral("Restrict To Schedule"), f),
                                  QStringLiteral("chkRestrictToSchedule"));
    // Shown only when the employee's password was typed wrong at a station.
    lblWrongPasswords = named(new QLabel(f), QStringLiteral("lblWrongPasswords"));
    lblWrongPasswords->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblWrongPasswords->setWordWrap(true);
    lblWrongPasswords->hide();
    // Display only: the boxes show the employee and hand the focus back to the list.
    for (QCheckBox* c : {chkClocksOut, chkRestrictToSchedule}) {
        // Taking away mouse and focus keeps the user from toggling the box while it still looks
        // enabled, which setEnabled(false) would not allow.
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
        c->setFocusPolicy(Qt::NoFocus);
    }

    fraAddress = frame(QStringLiteral("Address"), f, QStringLiteral("fraAddress"));
    txtStreet = lockedBox(fraAddress, QStringLiteral("txtStreet"));
    txtCity = lockedBox(fraAddress, QStringLiteral("txtCity"));
    txtState = lockedBox(fraAddress, QStringLiteral("txtState"));
    txtZip = lockedBox(fraAddress, QStringLiteral("txtZip"));
    layAddress(fraAddress, txtStreet, txtCity, txtState, txtZip);

    fraPhone = frame(QStringLiteral("Phone"), f, QStringLiteral("fraPhone"));
    txtPhone1 = lockedBox(fraPhone, QStringLiteral("txtPhone1"));
    txtPhone2 = lockedBox(fraPhone, QStringLiteral("txtPhone2"));
    layPhones(fraPhone, txtPhone1, txtPhone2);

    fraPersonalInfo = frame(QStringLiteral("Customizable Personal Information"), f,
                            QStringLiteral("fraPersonalInfo"));
    lstPersonalInfo = named(new QListWidget(fraPersonalInfo), QStringLiteral("lstPersonalInfo"));
    lstPersonalInfo->setMaximumHeight(90);
    txtData = lockedBox(fraPersonalInfo, QStringLiteral("txtData"));
    cmdAddPersonalInfoField = named(new QPushButton(QStringLiteral("Add &Field"), fraPersonalInfo),
                                    QStringLiteral("cmdAddPersonalInfoField"));
    cmdEditPersonalInfoField =
        named(new QPushButton(QStringLiteral("Ed&it Field"), fraPersonalInfo),
              QStringLiteral("cmdEditPersonalInfoField"));
    cmdDeletePersonalInfoField =
        named(new QPushButton(QStringLiteral("De&lete Field"), fraPersonalInfo),
              QStringLiteral("cmdDeletePersonalInfoField"));
    auto* lpi = new QGridLayout(fraPersonalInfo);
    lpi->addWidget(lstPersonalInfo, 0, 0, 3, 1);
    lpi->addWidget(new QLabel(QStringLiteral("Data:")), 0, 1);
    lpi->addWidget(txtData, 0, 2, 1, 3);
    lpi->addWidget(cmdAddPersonalInfoField, 2, 2);
    lpi->addWidget(cmdEditPersonalInfoField, 2, 3);
    lpi->addWidget(cmdDeletePersonalInfoField, 2, 4);

    auto* details = new QGridLayout;
    // r is the grid row being filled, and the last widget of a row moves it on. The lunch row
    // places three widgets, so only lblMinutes carries the increment.
    int r = 0;
    details->addWidget(new QLabel(QStringLiteral("Employee ID:")), r, 0);
    details->addWidget(txtUserId, r++, 1, 1, 2);
    details->addWidget(chkClocksOut, r++, 0, 1, 3);
    details->addWidget(new QLabel(QStringLiteral("Lunch Duration:")), r, 0);
    details->addWidget(txtLunchDuration, r, 1);
    details->addWidget(lblMinutes, r++, 2);
    details->addWidget(new QLabel(QStringLiteral("Verify Method:")), r, 0);
    details->addWidget(txtVerifyUsing, r++, 1, 1, 2);
    details->addWidget(lblPrimaryFinger, r, 0);
    details->addWidget(txtPrimaryFinger, r++, 1, 1, 2);
    details->addWidget(new QLabel(QStringLiteral("Schedule (Week1):")), r, 0);
    details->addWidget(txtSchWk1, r++, 1, 1, 2);
    details->addWidget(new QLabel(QStringLiteral("Schedule (Week2):")), r, 0);
    details->addWidget(txtSchWk2, r++, 1, 1, 2);
    details->addWidget(chkRestrictToSchedule, r++, 0, 1, 3);
    details->addWidget(lblWrongPasswords, r++, 0, 1, 3);
    // The rows above use 0 to 8, so r is now 9. Stretching this empty row makes it take the spare
    // height and keeps the others together at the top.
    details->setRowStretch(r, 1);

    auto* names = new QVBoxLayout;
    names->addWidget(new QLabel(QStringLiteral("Search For:")));
    names->addWidget(txtSearchFor);
    names->addWidget(new QLabel(QStringLiteral("Employee Names:")));
    names->addWidget(lstUserNames, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(fraAddress);
    right->addWidget(fraPhone);
    right->addStretch();

    auto* top = new QHBoxLayout;
    // Equal factors share the spare width evenly among the three columns.
    top->addLayout(names, 3);
    top->addLayout(details, 3);
    top->addLayout(right, 3);
    auto* fl = new QVBoxLayout(f);
    fl->addLayout(top, 1);
    fl->addWidget(fraPersonalInfo);

    cmdAddUser =
        named(new QPushButton(QStringLiteral("&Add Emp."), this), QStringLiteral("cmdAddUser"));
    cmdEditUser =
        named(new QPushButton(QStringLiteral("&Edit Emp."), this), QStringLiteral("cmdEditUser"));
    cmdDeleteUser = named(new QPushButton(QStringLiteral("&Delete Emp."), this),
                          QStringLiteral("cmdDeleteUser"));
    cmdEnrollUser =
        named(new QPushButton(QStringLiteral("E&nroll"), this), QStringLiteral("cmdEnrollUser"));
    cmdManualEntry =
        named(new QPushButton(QStringLiteral("&Manual"), this), QStringLiteral("cmdManualEntry"));
    cmdScheduling = named(new QPushButton(QStringLiteral("&Scheduling"), this),
                          QStringLiteral("cmdScheduling"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b :
         {cmdAddUser, cmdEditUser, cmdDeleteUser, cmdEnrollUser, cmdManualEntry, cmdScheduling})
        buttons->addWidget(b);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(f, 1);
    lay->addLayout(buttons);

    // textEdited comes only from the user's typing, so setting the text from code would not start
    // a search.
    connect(txtSearchFor, &QLineEdit::textEdited, this, [this](const QString& text) {
        // An empty search text begins every name, so the first one is selected.
        bSelectListItem(lstUserNames, text, false);
    });
    // Row -1 means that nothing is selected, so there is no employee to read. UpdateEmployeeTab()
    // empties the boxes itself in that case.
    connect(lstUserNames, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            ShowEmployee();
    });
    connect(lstUserNames, &QListWidget::itemDoubleClicked, this, [this] { EditEmployee(); });
    // Unlike the names, this list passes row -1 on too, because personalFieldChosen() then has to
    // blank the data box and turn off two buttons.
    connect(lstPersonalInfo, &QListWidget::currentRowChanged, this,
            &EmployeesTab::personalFieldChosen);
    connect(lstPersonalInfo, &QListWidget::itemDoubleClicked, this,
            [this] { openPersonalFieldDialog(QStringLiteral("Edit")); });
    connect(cmdAddUser, &QPushButton::clicked, this, &EmployeesTab::AddEmployee);
    connect(cmdEditUser, &QPushButton::clicked, this, &EmployeesTab::EditEmployee);
    connect(cmdDeleteUser, &QPushButton::clicked, this, &EmployeesTab::DeleteEmployee);
    connect(cmdEnrollUser, &QPushButton::clicked, this, &EmployeesTab::enrollEmployee);
    connect(cmdManualEntry, &QPushButton::clicked, this, &EmployeesTab::manualRequested);
    connect(cmdScheduling, &QPushButton::clicked, this, &EmployeesTab::schedulingRequested);
    connect(cmdAddPersonalInfoField, &QPushButton::clicked, this,
            [this] { openPersonalFieldDialog(QStringLiteral("Add")); });
    connect(cmdEditPersonalInfoField, &QPushButton::clicked, this,
            [this] { openPersonalFieldDialog(QStringLiteral("Edit")); });
    connect(cmdDeletePersonalInfoField, &QPushButton::clicked, this,
            &EmployeesTab::DeletePersonalField);
}

// Destroying the record sets needs the full RecordSet type, which is known at this point.
EmployeesTab::~EmployeesTab() = default;

// Opens both sets before judging the result, so false means that at least one of them failed while
// the other may still be held. The lists stay as they are until UpdateEmployeeTab() fills them.
bool EmployeesTab::open(Database& db)
{
    m_db = &db;
    EmployeeStore store(db);
    m_users = store.openEmployees();
    m_fields = store.openPersonalFields();
    return m_users && m_fields;
}

// Lets go of the record sets before the database pointer, as they were opened on that database.
void EmployeesTab::close()
{
    m_users.reset();
    m_fields.reset();
    m_db = nullptr;
    // clear() can change the current row and so emit currentRowChanged. The blockers keep the
    // handlers from running while the tab is being taken down.
    const QSignalBlocker b1(lstUserNames);
    const QSignalBlocker b2(lstPersonalInfo);
    lstUserNames->clear();
    lstPersonalInfo->clear();
}

// Each call connects the buttons again, so one call per help object is enough. The help object is
// the context of those connections; Qt drops them when it is destroyed, and the captured reference
// is not used after that.
void EmployeesTab::addHints(PopUpHelp& help)
{
    const QList<std::tuple<QWidget*, QString, QString>> hints = {
        {cmdAddUser, QStringLiteral("Add New Employee"), QStringLiteral("BOTTOMLEFT")},
        {cmdEditUser, QStringLiteral("Edit Employee"), QStringLiteral("BOTTOMLEFT")},
        {cmdDeleteUser, QStringLiteral("Delete Employee"), QStringLiteral("BOTTOMLEFT")},
        {cmdEnrollUser, QStringLiteral("Enroll Employee Fingerprint"),
         QStringLiteral("BOTTOMLEFT")},
        {cmdManualEntry, QStringLiteral("Manual Clock In/Out"), QStringLiteral("BOTTOMLEFT")},
        {cmdScheduling, QStringLiteral("Employee Scheduling"), QStringLiteral("BOTTOMLEFT")},
        {cmdAddPersonalInfoField, QStringLiteral("Add Personal Information Field"),
         QStringLiteral("BOTTOMLEFT")},
        {cmdEditPersonalInfoField, QStringLiteral("Edit Personal Information Field Name"),
         QStringLiteral("BOTTOMLEFT")},
        {cmdDeletePersonalInfoField, QStringLiteral("Delete Personal Information Field"),
         QStringLiteral("TOPLEFT")},
    };
    for (const auto& [w, text, pos] : hints)
        help.addHint(w, text, pos);
    // The casts give the braced list one element type. It mixes pointers to different widget
    // classes, from which the compiler could not deduce a common type.
    for (QWidget* w :
         {static_cast<QWidget*>(fraEmployeeInformation), static_cast<QWidget*>(fraAddress),
          static_cast<QWidget*>(fraPhone), static_cast<QWidget*>(fraPersonalInfo),
          static_cast<QWidget*>(txtUserId), static_cast<QWidget*>(txtVerifyUsing),
          static_cast<QWidget*>(txtPrimaryFinger), static_cast<QWidget*>(txtSchWk1),
          static_cast<QWidget*>(txtSchWk2), static_cast<QWidget*>(lblMinutes)})
        help.addEnder(w);
    // The buttons end the hint before they do their work.
    for (QPushButton* b :
         {cmdAddUser, cmdEditUser, cmdDeleteUser, cmdEnrollUser, cmdManualEntry, cmdScheduling,
          cmdAddPersonalInfoField, cmdEditPersonalInfoField, cmdDeletePersonalInfoField})
        connect(b, &QPushButton::pressed, &help, [&help] { help.show(QString()); });
}

// Reloads both sets and their lists and puts the selections back by row number, not by key. The
// personal field is restored first, so that the ShowEmployee() run set off by the name list
// already finds the right field and shows its value.
void EmployeesTab::UpdateEmployeeTab()
{
    const int oldUser = lstUserNames->currentRow();
    const int oldField = lstPersonalInfo->currentRow();
    {
        // Clearing and refilling would otherwise run the handlers for rows that are current only
        // for a moment, while lists and sets do not match.
        const QSignalBlocker b1(lstUserNames);
        const QSignalBlocker b2(lstPersonalInfo);
        lstUserNames->clear();
        lstPersonalInfo->clear();
        if (m_users) {
            m_users->requery();
            FillListFromColumn(*m_users, QStringLiteral("Name"), lstUserNames);
        }
        if (m_fields) {
            m_fields->requery();
            FillListFromColumn(*m_fields, QStringLiteral("Description"), lstPersonalInfo);
        }
        // Starting from no selection makes the later setCurrentRow() a real change even when the
        // number is the same as before. Without that no currentRowChanged would come and the boxes
        // would keep the old data.
        lstUserNames->setCurrentRow(-1);
        lstPersonalInfo->setCurrentRow(-1);
        if (oldField >= 0 && lstPersonalInfo->count() > 0) {
            // Steps back by one when the last row has gone. With five fields and row 4 deleted,
            // count() is 4, which is less than 4 + 1, so row 3 is chosen. After deleting row 1 the
            // number stays, and row 1 is now the field that followed.
            const int j = lstPersonalInfo->count() < oldField + 1 ? oldField - 1 : oldField;
            lstPersonalInfo->setCurrentRow(j);
            // Signals are blocked here, so personalFieldChosen() does not move the set and it has
            // to be done by hand.
            if (m_fields)
                m_fields->setPosition(j);
        }
    }
    // The blockers have ended with the block above, so choosing a name from here on runs
    // ShowEmployee(). The row is picked by the same rule as for the fields.
    const int n = lstUserNames->count();
    if (oldUser >= 0 && n > 0)
        lstUserNames->setCurrentRow(n < oldUser + 1 ? oldUser - 1 : oldUser);
    else if (oldUser < 0 && n > 1)
        lstUserNames->setCurrentRow(0);

    // Without a selection ShowEmployee() does not run, and the details of the employee shown
    // before would stay in the boxes.
    if (lstUserNames->currentRow() < 0) {
        for (QLineEdit* box :
             {txtUserId, txtLunchDuration, txtVerifyUsing, txtPrimaryFinger, txtSchWk1, txtSchWk2,
              txtStreet, txtCity, txtState, txtZip, txtPhone1, txtPhone2, txtData})
            box->clear();
        chkClocksOut->setChecked(false);
        chkRestrictToSchedule->setChecked(false);
        lblWrongPasswords->hide();
    }
    // ShowEmployee() ends with the same call, but it does not get there when no name is selected,
    // so the buttons are set here as well.
    UpdateEmployeeTabButtons();
}

// Works out each button from the two lists and from txtVerifyUsing, so it has to run after the
// boxes are filled.
void EmployeesTab::UpdateEmployeeTabButtons()
{
    const bool any = lstUserNames->count() > 0;
    const bool selected = lstUserNames->currentRow() >= 0;
    cmdAddUser->setEnabled(true);
    cmdAddPersonalInfoField->setEnabled(true);
    cmdEditUser->setEnabled(any && selected);
    cmdDeleteUser->setEnabled(any && selected);
    // Compares with the exact text that ShowEmployee() writes. If the spelling changed in only one
    // of the two places, Enroll would stay disabled for everyone.
    cmdEnrollUser->setEnabled(any && selected &&
                              txtVerifyUsing->text() == QLatin1String("FingerPrint"));
    // Manual entry needs at least one employee but no selected one. The signal passes the same
    // answer on to whoever listens.
    cmdManualEntry->setEnabled(any);
    emit manualAvailable(any);
    const bool field = lstPersonalInfo->currentRow() >= 0;
    cmdEditPersonalInfoField->setEnabled(field);
    cmdDeletePersonalInfoField->setEnabled(field);
}

// The list row is used as the position in the set. Moving the set must succeed before details() is
// called, because details() reads whatever row the set stands on.
void EmployeesTab::ShowEmployee()
{
    const int row = lstUserNames->currentRow();
    if (!m_db || !m_users || !m_users->setPosition(row))
        return;
    const EmployeeDetails d = EmployeeStore(*m_db).details(*m_users);
    txtUserId->setText(d.userId);
    chkClocksOut->setChecked(d.subtractsLunch);
    txtLunchDuration->setText(d.lunchDuration);
    txtVerifyUsing->setText(d.verifiesByPassword ? QStringLiteral("Password")
                                                 : QStringLiteral("FingerPrint"));
    txtPrimaryFinger->setText(d.primaryFinger);
    lblPrimaryFinger->setEnabled(!d.verifiesByPassword);
    txtSchWk1->setText(d.week1Schedule);
    txtSchWk2->setText(d.week2Schedule);
    chkRestrictToSchedule->setChecked(d.restrictToSchedule);
    lblWrongPasswords->setText(QStringLiteral("Wrong passwords at the stations: %1, the last on %2")
                                   .arg(d.wrongPasswords)
                                   .arg(d.lastWrongPassword));
    // The text is written in either case; at 0 the label is hidden, so a sentence without a date
    // is not seen.
    lblWrongPasswords->setVisible(d.wrongPasswords > 0);
    txtStreet->setText(d.street);
    txtCity->setText(d.city);
    txtState->setText(d.state);
    txtZip->setText(d.zip);
    txtPhone1->setText(d.phone1);
    txtPhone2->setText(d.phone2);
    // Has to follow the filling of txtUserId, from which it takes the employee. Called earlier, it
    // would look up the value of the employee shown before.
    showPersonalValue();
    UpdateEmployeeTabButtons();
}

// Blanks the box first, so that every early return leaves it empty instead of showing another
// employee's or another field's value. It needs a selection in both lists.
void EmployeesTab::showPersonalValue()
{
    txtData->clear();
    const int row = lstPersonalInfo->currentRow();
    if (row < 0 || !m_db || !m_fields || lstUserNames->currentRow() < 0)
        return;
    txtData->setText(EmployeeStore(*m_db).personalValue(
        txtUserId->text(), m_fields->value(row, QStringLiteral("PersonalInfoId"))));
}

// Also runs when the selection goes away. The set then stays where it is, the data box is blanked
// and the Edit and Delete buttons for fields are turned off.
void EmployeesTab::personalFieldChosen()
{
    if (m_fields && lstPersonalInfo->currentRow() >= 0)
        m_fields->setPosition(lstPersonalInfo->currentRow());
    showPersonalValue();
    UpdateEmployeeTabButtons();
}

// follow() connects before exec(), which returns only when the dialog has closed; a connection
// made afterwards would miss the save.
void EmployeesTab::AddEmployee()
{
    if (!m_users)
        return;
    frmAddEditUser dlg(*m_db, *m_users, window());
    follow(dlg);
    dlg.sMode = QStringLiteral("Add");
    dlg.LoadForm();
    dlg.exec();
}

// Reached from the button and from a double click on a name. FillFromEmployee() is given no
// employee, so the set handed to the dialog must already stand on the selected row.
void EmployeesTab::EditEmployee()
{
    if (!m_users || lstUserNames->currentRow() < 0 ||
        !m_users->setPosition(lstUserNames->currentRow()))
        return;
    frmAddEditUser dlg(*m_db, *m_users, window());
    follow(dlg);
    dlg.sMode = QStringLiteral("Edit");
    dlg.LoadForm();
    dlg.FillFromEmployee();
    dlg.exec();
}

// Asks for the refresh before it selects, because a new or changed name is in the list only after
// the refill, perhaps at another place in the sort order. This needs a listener that reloads at
// once and not through a queued connection. The connections end with the dialog that sends the
// signals.
void EmployeesTab::follow(frmAddEditUser& dlg)
{
    connect(&dlg, &frmAddEditUser::employeeSaved, this,
            [this](const QString& userId, const QString& name, bool added) {
                if (added)
                    txtUserId->setText(userId);
                emit refreshRequested();
                bSelectListItem(lstUserNames, name, true);
            });
    connect(&dlg, &frmAddEditUser::cancelled, this, [this] { lstUserNames->setFocus(); });
}

// Keeps the same order as for employees: refill first, then look for the saved name in the new
// list.
void EmployeesTab::follow(frmAddPersonalField& dlg)
{
    connect(&dlg, &frmAddPersonalField::fieldSaved, this, [this](const QString& name) {
        emit refreshRequested();
        bSelectListItem(lstPersonalInfo, name, true);
    });
}

// Moves the set to the selected row, asks, deletes and then has the tab reloaded. Any answer but
// the first leaves everything as it was.
void EmployeesTab::DeleteEmployee()
{
    if (!m_users || lstUserNames->currentRow() < 0 ||
        !m_users->setPosition(lstUserNames->currentRow()))
        return;
    const QString name = m_users->text(QStringLiteral("Name"));
    // Copied before the deletion, because the error message still needs the ID after the attempt.
    const QString id = m_users->text(QStringLiteral("UserId"));
    if (nShowMessage(QStringLiteral("Are you sure you want to Delete ") + name + QChar(13) +
                         QStringLiteral(" (Employee ID ") + id + QStringLiteral(")?"),
                     QStringLiteral("Delete User"), kYesNo, window()) != kAnswerFirst)
        return;
    // The leading colons call the free function, whose name differs from this method only in its
    // first letter. It is given the whole set, so the row chosen above is the one that counts.
    const WriteResult r = ::deleteEmployee(*m_db, *m_users);
    if (!r.ok)
        nShowMessage(sWriteRefusedMessage(QStringLiteral("Employee ") + id, r),
                     QStringLiteral("Error"), kInform, window());
    // Asked for after a refusal too, so that the list shows what is really stored.
    emit refreshRequested();
    // Gives the focus back to Delete so that the next name can be removed from the keyboard, but
    // only if the reload left a selection and the button enabled.
    if (lstUserNames->currentRow() >= 0 && cmdDeleteUser->isEnabled())
        cmdDeleteUser->setFocus();
}

// Takes the employee from the ID box, which ShowEmployee() keeps in step with the selection. The
// refresh follows whatever the outcome was, since no result is looked at here.
void EmployeesTab::enrollEmployee()
{
    if (!m_db)
        return;
    StartEnrollment(*m_db, txtUserId->text(), window());
    emit refreshRequested();
}

// Serves both Add and Edit. Add may pass row -1, as it needs no selected field; Edit returns early
// in that case, because there would be nothing to rename.
void EmployeesTab::openPersonalFieldDialog(const QString& mode)
{
    if (!m_fields)
        return;
    if (mode == QLatin1String("Edit") && lstPersonalInfo->currentRow() < 0)
        return;
    frmAddPersonalField dlg(*m_fields, lstPersonalInfo->currentRow(), window());
    follow(dlg);
    dlg.sMode = mode;
    dlg.LoadForm();
    dlg.exec();
}

// Follows the same steps as DeleteEmployee(). The set is moved to the selected row first, since
// both the name in the question and the deletion work on its current row.
void EmployeesTab::DeletePersonalField()
{
    const int row = lstPersonalInfo->currentRow();
    if (!m_fields || row < 0 || !m_fields->setPosition(row))
        return;
    // Copied before the question, because the refusal message uses the name again after the
    // deletion was tried.
    const QString name = m_fields->text(QStringLiteral("Description"));
    if (nShowMessage(QStringLiteral("Are you sure that you want to Delete '") + name +
                         QStringLiteral("'?"),
                     QStringLiteral("Confirm"), kYesNo, window()) != kAnswerFirst)
        return;
    const WriteResult r = ::deletePersonalField(*m_db, *m_fields);
    if (!r.ok)
        nShowMessage(
            sWriteRefusedMessage(QStringLiteral("The field '") + name + QLatin1Char('\''), r),
            QStringLiteral("Error"), kInform, window());
    // Blanks the old value before the reload, which fills the box again if an employee and a field
    // are still selected.
    txtData->clear();
    emit refreshRequested();
    // The button is disabled when the reload leaves no field selected, and a disabled button
    // cannot take the focus.
    if (cmdDeletePersonalInfoField->isEnabled())
        cmdDeletePersonalInfoField->setFocus();
}
