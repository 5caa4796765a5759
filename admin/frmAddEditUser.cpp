/*
 * Runs the dialog that adds an employee or edits one, writing into the record set its caller hands
 * over. LoadForm() comes first: it reads the schedule templates and personal fields and, for a new
 * employee, the defaults; for an edit, FillFromEmployee() then copies the set's current row into
 * the controls. Typed personal values wait in PendingValues until OK. UpdateUserInfo() then puts
 * the set in add or edit mode, checks and copies the controls, and writes the row and the waiting
 * values in one transaction. Cancelling drops both.
 */
#include "frmAddEditUser.h"

#include "ConfigRow.h"
#include "TabControls.h"

#include "AdminLogic.h"
#include "Database.h"
#include "ListHelpers.h"
#include "Passwords.h"
#include "VMessage.h"

#include "Placement.h"
#include "frmEnrollUser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// QLineEdit applies the limit to text set from code as well as to typing.
QLineEdit* box(QWidget* parent, const QString& name, int maxLength)
{
    auto* b = named(new QLineEdit(parent), name);
    b->setMaxLength(maxLength);
    return b;
}
} // namespace

// Only builds and connects the controls. Nothing is read from the database here, and sMode is not
// looked at until LoadForm().
frmAddEditUser::frmAddEditUser(Database& database, RecordSet& users, QWidget* parent)
    : QDialog(parent), db(database), dsUsersInfo(users)
{
    setObjectName(QStringLiteral("frmAddEditUser"));
    // No close box: only OK or Cancel end the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    fraMain = named(new QFrame(this), QStringLiteral("fraMain"));
    tabUser = named(new QTabWidget(fraMain), QStringLiteral("tabUser"));

    auto* info = named(new QWidget, QStringLiteral("tabEmployeeInformation"));
    // Wide open for now; LoadForm() narrows it to the number of digits in the configuration.
    txtUserId = box(info, QStringLiteral("txtUserId"), 32767);
    txtUserName = box(info, QStringLiteral("txtUserName"), 50);
    cboSchWk1 = named(new QComboBox(info), QStringLiteral("cboSchWk1"));
    cboSchWk2 = named(new QComboBox(info), QStringLiteral("cboSchWk2"));
    chkRestrictToSchedule =
        named(new QCheckBox(QStringLiteral("Restrict Employee To Schedule"), info),
              QStringLiteral("chkRestrictToSchedule"));
    chkLunch = named(new QCheckBox(QStringLiteral("Automatically subtract time for lunch"), info),
                     QStringLiteral("chkLunch"));
    lblLunch =
        named(new QLabel(QStringLiteral("Lunch\nDuration"), info), QStringLiteral("lblLunch"));
    mskLunchDuration = box(info, QStringLiteral("mskLunchDuration"), 3);
    // Allows up to three digits, so 0 to 999. An empty box passes too, and is turned down by
    // bUserVerification() while the lunch box is ticked.
    mskLunchDuration->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,3}")), mskLunchDuration));
    mskLunchDuration->setFixedWidth(50);
    lblMinutes = named(new QLabel(QStringLiteral("Minutes"), info), QStringLiteral("lblMinutes"));

    auto* fraVerification = named(new QGroupBox(QStringLiteral("Verification"), info),
                                  QStringLiteral("fraVerification"));
    optFingerVer =
        named(new QRadioButton(QStringLiteral("Use Fingerprint Verification"), fraVerification),
              QStringLiteral("optFingerVer"));
    lblPrimaryFinger = named(new QLabel(QStringLiteral("Primary Finger:"), fraVerification),
                             QStringLiteral("lblPrimaryFinger"));
    cboPrimaryFinger = named(new QComboBox(fraVerification), QStringLiteral("cboPrimaryFinger"));
    optPasswordVer =
        named(new QRadioButton(QStringLiteral("Use Password Verification"), fraVerification),
              QStringLiteral("optPasswordVer"));
    lblPassword = named(new QLabel(QStringLiteral("Password:"), fraVerification),
                        QStringLiteral("lblPassword"));
    txtPassword = box(fraVerification, QStringLiteral("txtPassword"), 20);
    lblConfirm = named(new QLabel(QStringLiteral("Confirm:"), fraVerification),
                       QStringLiteral("lblConfirm"));
    txtConfirm = box(fraVerification, QStringLiteral("txtConfirm"), 20);
    makePasswordBox(txtPassword);
    makePasswordBox(txtConfirm);
    auto* lv = new QGridLayout(fraVerification);
    lv->addWidget(optFingerVer, 0, 0, 1, 2);
    lv->addWidget(lblPrimaryFinger, 1, 0);
    lv->addWidget(cboPrimaryFinger, 1, 1);
    lv->addWidget(optPasswordVer, 2, 0, 1, 2);
    lv->addWidget(lblPassword, 3, 0);
    lv->addWidget(txtPassword, 3, 1);
    lv->addWidget(lblConfirm, 4, 0);
    lv->addWidget(txtConfirm, 4, 1);

    auto* li = new QGridLayout(info);
    // The next free grid row; it is raised with the last control placed on each row.
    int r = 0;
    li->addWidget(new QLabel(QStringLiteral("Employee ID:")), r, 0);
    li->addWidget(txtUserId, r++, 1, 1, 3);
    li->addWidget(new QLabel(QStringLiteral("Employee Name:")), r, 0);
    li->addWidget(txtUserName, r++, 1, 1, 3);
    li->addWidget(new QLabel(QStringLiteral("Schedule (Week1):")), r, 0);
    li->addWidget(cboSchWk1, r++, 1, 1, 3);
    li->addWidget(new QLabel(QStringLiteral("Schedule (Week2):")), r, 0);
    li->addWidget(cboSchWk2, r++, 1, 1, 3);
    li->addWidget(chkRestrictToSchedule, r++, 0, 1, 4);
    li->addWidget(chkLunch, r++, 0, 1, 4);
    li->addWidget(lblLunch, r, 0);
    li->addWidget(mskLunchDuration, r, 1);
    li->addWidget(lblMinutes, r++, 2);
    // r is 7 here, so the verification frame stands in column 4 beside rows 0 to 6.
    li->addWidget(fraVerification, 0, 4, r, 1);
    // Row 7 is empty and takes the spare height, which keeps the rows above close together.
    li->setRowStretch(r, 1);

    auto* personal = named(new QWidget, QStringLiteral("tabPersonalInformation"));
    auto* fraAddress =
        named(new QGroupBox(QStringLiteral("Address"), personal), QStringLiteral("fraAddress"));
    txtStreet = box(fraAddress, QStringLiteral("txtStreet"), 50);
    txtCity = box(fraAddress, QStringLiteral("txtCity"), 20);
    txtState = box(fraAddress, QStringLiteral("txtState"), 2);
    txtZip = box(fraAddress, QStringLiteral("txtZip"), 10);
    tabcontrols::layAddress(fraAddress, txtStreet, txtCity, txtState, txtZip);
    auto* fraPhone =
        named(new QGroupBox(QStringLiteral("Phone"), personal), QStringLiteral("fraPhone"));
    txtPhone1 = box(fraPhone, QStringLiteral("txtPhone1"), 20);
    txtPhone2 = box(fraPhone, QStringLiteral("txtPhone2"), 20);
    tabcontrols::layPhones(fraPhone, txtPhone1, txtPhone2);
    lstCustomPersonalInfo =
        named(new QListWidget(personal), QStringLiteral("lstCustomPersonalInfo"));
    txtData = box(personal, QStringLiteral("txtData"), 50);
    // Off until a field is chosen, because a value typed without one would belong to no field.
    txtData->setEnabled(false);
    txtData->installEventFilter(this);
    auto* lper = new QGridLayout(personal);
    lper->addWidget(fraAddress, 0, 0);
    lper->addWidget(fraPhone, 1, 0);
    lper->addWidget(new QLabel(QStringLiteral("Customizable Personal Information:")), 0, 1,
                    Qt::AlignBottom);
    auto* pv = new QVBoxLayout;
    pv->addWidget(lstCustomPersonalInfo);
    pv->addWidget(new QLabel(QStringLiteral("Data:")));
    pv->addWidget(txtData);
    lper->addLayout(pv, 1, 1);

    tabUser->addTab(info, QStringLiteral("Employee Information"));
    tabUser->addTab(personal, QStringLiteral("Personal Information"));

    cmdOK = named(new QPushButton(QStringLiteral("&OK"), fraMain), QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel =
        named(new QPushButton(QStringLiteral("&Cancel"), fraMain), QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* lay = new QVBoxLayout(fraMain);
    lay->addWidget(tabUser);
    lay->addLayout(buttons);
    fraMain->adjustSize();
    // resizeEvent() takes the same 16 pixels off again, so the frame gets its full size hint at
    // the dialog's smallest size.
    resize(fraMain->sizeHint() + QSize(16, 16));
    setMinimumSize(size());

    // The clicked signal comes from the user and not from setChecked(), so these handlers do not
    // run while LoadForm() and FillFromEmployee() fill the form. Those methods set the enabled
    // states themselves.
    connect(optFingerVer, &QRadioButton::clicked, this, &frmAddEditUser::optFingerVer_Click);
    connect(optPasswordVer, &QRadioButton::clicked, this, &frmAddEditUser::optPasswordVer_Click);
    // textEdited ignores changes made from code, so the clear() in FillFromEmployee() does not
    // count as a new password. Once the flag is set, the two boxes must match and a new hash is
    // stored on OK.
    connect(txtPassword, &QLineEdit::textEdited, this, [this] {
        bPasswordChanged = true;
        txtConfirm->setEnabled(true);
        lblConfirm->setEnabled(true);
    });
    connect(chkLunch, &QCheckBox::clicked, this, &frmAddEditUser::chkLunch_Click);
    // The combo is filled from this set in order, so its index is also the set's position.
    connect(cboPrimaryFinger, &QComboBox::activated, this, [this](int i) {
        if (dsEnrolledFingers)
            dsEnrolledFingers->setPosition(i);
    });
    connect(lstCustomPersonalInfo, &QListWidget::currentRowChanged, this,
            &frmAddEditUser::lstCustomPersonalInfo_Click);
    // The value follows every keystroke, so it is kept even when the focus never leaves the box.
    connect(txtData, &QLineEdit::textEdited, this, [this] { DataLostFocus(); });
    connect(cmdOK, &QPushButton::clicked, this, &frmAddEditUser::UpdateUserInfo);
    connect(cmdCancel, &QPushButton::clicked, this, &frmAddEditUser::cmdCancel_Click);
}

frmAddEditUser::~frmAddEditUser()
{
    // A row left half-edited by a cancelled dialog must not be saved later by someone else.
    if (dsUsersInfo.editMode() != RecordSet::EditMode::None)
        dsUsersInfo.cancelUpdate();
}

void frmAddEditUser::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // The frame is in no layout, so it is sized by hand: it grows with the dialog but never goes
    // below its size hint.
    fraMain->resize(fraMain->sizeHint().expandedTo(size() - QSize(16, 16)));
    CenterFrame(fraMain, this);
}

void frmAddEditUser::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    placeCentred(this, parentWidget());
}

void frmAddEditUser::keyPressEvent(QKeyEvent* e)
{
    // QDialog would answer Escape with a bare reject(). Going through cmdCancel_Click() also drops
    // the typed values and the row being edited, and tells listeners.
    if (e->key() == Qt::Key_Escape) {
        cmdCancel_Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Watches the focus of txtData. Entering the box notes the id of the chosen field, and leaving it
// files the text under that id rather than under whatever row is current by then. The event still
// goes on to the base class, so the box behaves as usual.
bool frmAddEditUser::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == txtData) {
        if (e->type() == QEvent::FocusIn) {
            const int row = lstCustomPersonalInfo->currentRow();
            if (row >= 0 && ssCustomPersonalFields)
                nFieldBeingTyped =
                    ssCustomPersonalFields->value(row, QStringLiteral("PersonalInfoId")).toInt();
        } else if (e->type() == QEvent::FocusOut) {
            DataLostFocus();
        }
    }
    return QDialog::eventFilter(watched, e);
}

void frmAddEditUser::LoadForm()
{
    // Rows of lstCustomPersonalInfo are used as positions in this set, so the list must be filled
    // in the same order and not sorted on its own.
    ssCustomPersonalFields =
        db.openSet(QStringLiteral("SELECT * FROM CustomPersonalFields ORDER BY Description ASC"));
    dsTemplates = db.openSet(QStringLiteral("SELECT SchedTempId, TempName FROM ScheduleTemplate"));

    const std::optional<ConfigRow> config = readConfig(db);
    m_userDigits = config ? config->userDigits.value_or(0) : 0;
    if (m_userDigits != 0)
        txtUserId->setMaxLength(m_userDigits);

    mskLunchDuration->setEnabled(false);
    lblLunch->setEnabled(false);
    lblMinutes->setEnabled(false);
    cboSchWk1->clear();
    cboSchWk2->clear();
    if (dsTemplates && dsTemplates->count() > 0) {
        for (QComboBox* c : {cboSchWk1, cboSchWk2}) {
            // Index 0 is the empty entry, so the template at set position p is found at index p +
            // 1. selectTemplate() and templateIdOf() both count on this shift.
            c->addItem(QString());
            for (int i = 0; i < dsTemplates->count(); ++i)
                c->addItem(dsTemplates->value(i, QStringLiteral("TempName")).toString());
            // An index of -1 is not the same as the empty entry: on saving, -1 leaves the
            // employee's template field alone, while 0 writes a 0 into it.
            c->setCurrentIndex(-1);
        }
    }

    if (sMode == QLatin1String("Add")) {
        setWindowTitle(QStringLiteral("Add New User"));
        // This stands when the Default table has no row to say otherwise.
        optPasswordVer->setChecked(true);
        cboPrimaryFinger->setEnabled(false);
        lblPrimaryFinger->setEnabled(false);
        // DEFAULT is a reserved word in SQL, so the table name needs its quotes.
        auto def = db.openSet(QStringLiteral("SELECT * FROM \"Default\""));
        if (def && def->count() > 0) {
            def->moveFirst();
            if (!def->isNull(QStringLiteral("LunchDuration")))
                mskLunchDuration->setText(
                    QString::number(def->field(QStringLiteral("LunchDuration")).toInt()));
            // The column and the check box are opposites: someone who clocks out for lunch has no
            // time subtracted. With LunchClockOut false the box is ticked and the duration can be
            // typed.
            const bool lunch = !def->field(QStringLiteral("LunchClockOut")).toBool();
            chkLunch->setChecked(lunch);
            mskLunchDuration->setEnabled(lunch);
            lblLunch->setEnabled(lunch);
            lblMinutes->setEnabled(lunch);
            for (const auto& [combo, name] :
                 {std::pair{cboSchWk1, "Week1Template"}, std::pair{cboSchWk2, "Week2Template"}}) {
                const QVariant id = def->field(QLatin1String(name));
                // A null, empty or zero id means no default template, and the combo then stays at
                // -1.
                if (!id.isNull() && !id.toString().isEmpty() && id.toInt() != 0)
                    selectTemplate(combo, id);
            }
            if (def->field(QStringLiteral("UsePassword")).toBool())
                optPasswordVer->setChecked(true);
            else
                optFingerVer->setChecked(true);
            chkRestrictToSchedule->setChecked(
                def->field(QStringLiteral("RestrictToSchedule")).toBool());
        }
        // A new employee's password is asked for and confirmed.
        lblPassword->setEnabled(optPasswordVer->isChecked());
        txtPassword->setEnabled(optPasswordVer->isChecked());
        // Confirming opens only once something is typed in the password box.
        lblConfirm->setEnabled(false);
        txtConfirm->setEnabled(false);
        // setChecked() does not fire clicked, so the handler is called by hand to switch the
        // password boxes off and the finger list on.
        if (optFingerVer->isChecked())
            optFingerVer_Click();
    } else {
        setWindowTitle(QStringLiteral("Edit User"));
        cboPrimaryFinger->setEnabled(false);
    }

    lstCustomPersonalInfo->clear();
    if (ssCustomPersonalFields)
        FillListFromColumn(*ssCustomPersonalFields, QStringLiteral("Description"),
                           lstCustomPersonalInfo);
    lstCustomPersonalInfo->setCurrentRow(-1);
}

// Shows the set's current row, so the caller must already have moved to the employee and called
// LoadForm(), which reads the templates used here. Filling controls from code does not fire their
// clicked or textEdited signals, so enabled states are set here beside the values.
void frmAddEditUser::FillFromEmployee()
{
    RecordSet& u = dsUsersInfo;
    const QString id = u.text(QStringLiteral("UserId"));
    // Only fingers with a Template row for this employee are offered; the join brings in their
    // descriptions for the combo.
    dsEnrolledFingers = db.openSet(
        QStringLiteral("SELECT t.TemplateId, t.UserId, t.FingerId, f.Description FROM Template t "
                       "JOIN FingerType f ON f.FingerId = t.FingerId WHERE t.UserId = ? "
                       "ORDER BY f.Description ASC"),
        {id});
    txtUserId->setText(id);
    // UpdateUserInfo() finds the row again by this ID, so it must not change during an edit.
    txtUserId->setEnabled(false);
    txtUserName->setText(u.text(QStringLiteral("Name")));
    const QVariant lunchOut = u.field(QStringLiteral("LunchPunchOut"));
    // Only a stored false ticks the box. A null counts as clocking out, so nothing is subtracted.
    const bool lunch = !lunchOut.isNull() && !lunchOut.toBool();
    chkLunch->setChecked(lunch);
    if (lunch)
        mskLunchDuration->setText(u.text(QStringLiteral("LunchDuration")));
    mskLunchDuration->setEnabled(lunch);
    lblLunch->setEnabled(lunch);
    lblMinutes->setEnabled(lunch);
    txtPassword->clear();
    txtConfirm->clear();
    // The stored password is a hash and cannot be shown, so both boxes start empty. With the flag
    // false, OK leaves the Password field as it is.
    bPasswordChanged = false;

    cboPrimaryFinger->clear();
    if (dsEnrolledFingers && dsEnrolledFingers->count() > 0) {
        FillListFromColumn(*dsEnrolledFingers, QStringLiteral("Description"), cboPrimaryFinger);
        cboPrimaryFinger->setCurrentIndex(-1);
        const QVariant tid = u.field(QStringLiteral("TemplateId"));
        // findFirst() moves the set to the match, and that position is the combo index. A primary
        // finger that is not among the enrolled ones leaves the combo without a choice.
        if (!tid.isNull() &&
            dsEnrolledFingers->findFirst(QStringLiteral("TemplateId"), tid.toInt()))
            cboPrimaryFinger->setCurrentIndex(dsEnrolledFingers->position());
    }
    const QVariant finger = u.field(QStringLiteral("UseFingerprint"));
    // Only a stored false selects the password; a null is shown as fingerprint verification.
    if (!finger.isNull() && !finger.toBool()) {
        optPasswordVer->setChecked(true);
        lblPassword->setEnabled(true);
        txtPassword->setEnabled(true);
        lblConfirm->setEnabled(false);
        txtConfirm->setEnabled(false);
    } else {
        optFingerVer->setChecked(true);
        lblPassword->setEnabled(false);
        txtPassword->setEnabled(false);
        lblConfirm->setEnabled(false);
        txtConfirm->setEnabled(false);
    }
    if (dsTemplates && dsTemplates->count() > 0) {
        selectTemplate(cboSchWk1, u.field(QStringLiteral("SchTempIdWeek1")));
        selectTemplate(cboSchWk2, u.field(QStringLiteral("SchTempIdWeek2")));
    }
    chkRestrictToSchedule->setChecked(u.field(QStringLiteral("RestrictToSchedule")).toBool());
    txtStreet->setText(u.text(QStringLiteral("Street")));
    txtCity->setText(u.text(QStringLiteral("City")));
    txtState->setText(u.text(QStringLiteral("State")));
    txtZip->setText(u.text(QStringLiteral("Zip")));
    txtPhone1->setText(u.text(QStringLiteral("Phone1")));
    txtPhone2->setText(u.text(QStringLiteral("Phone2")));
}

// Shows the template with this id in the combo. A null id, or one not among the templates, leaves
// the combo as it was. The template at position 2 is chosen as index 3, because of the empty entry
// in front.
void frmAddEditUser::selectTemplate(QComboBox* c, const QVariant& id)
{
    if (!dsTemplates || id.isNull())
        return;
    if (dsTemplates->findFirst(QStringLiteral("SchedTempId"), id.toInt()))
        c->setCurrentIndex(dsTemplates->position() + 1); // after the empty entry
}

// Gives one of three answers: an invalid value when nothing is chosen, which tells the caller to
// leave the field alone; 0 for the empty entry, meaning no template; or the id of the chosen
// template, so that index 3 reads set position 2.
QVariant frmAddEditUser::templateIdOf(QComboBox* c) const
{
    const int i = c->currentIndex();
    if (i < 0)
        return {};
    if (i == 0 || !dsTemplates)
        return 0;
    return dsTemplates->value(i - 1, QStringLiteral("SchedTempId"));
}

void frmAddEditUser::optFingerVer_Click()
{
    // The casts give the list one element type; a mix of QLabel and QLineEdit pointers would not
    // compile in this loop.
    for (QWidget* w : {static_cast<QWidget*>(lblPassword), static_cast<QWidget*>(txtPassword),
                       static_cast<QWidget*>(lblConfirm), static_cast<QWidget*>(txtConfirm)})
        w->setEnabled(false);
    lblPrimaryFinger->setEnabled(true);
    cboPrimaryFinger->setEnabled(true);
}

void frmAddEditUser::optPasswordVer_Click()
{
    lblPassword->setEnabled(true);
    txtPassword->setEnabled(true);
    cboPrimaryFinger->setEnabled(false);
    // Confirmation is open only if a password was typed earlier, so switching to fingerprint and
    // back does not lose that state.
    txtConfirm->setEnabled(bPasswordChanged);
    lblConfirm->setEnabled(bPasswordChanged);
    txtPassword->setFocus();
}

void frmAddEditUser::chkLunch_Click()
{
    const bool on = chkLunch->isChecked();
    mskLunchDuration->setEnabled(on);
    lblLunch->setEnabled(on);
    lblMinutes->setEnabled(on);
    if (on)
        mskLunchDuration->setFocus();
}

// Shows the chosen field's value and gives it the focus. A value typed in this dialog comes before
// the one in the database; otherwise, coming back to a field before OK would show its old text.
// Row -1, which means no choice, changes nothing.
void frmAddEditUser::lstCustomPersonalInfo_Click()
{
    const int row = lstCustomPersonalInfo->currentRow();
    if (row < 0 || !ssCustomPersonalFields || !ssCustomPersonalFields->setPosition(row))
        return;
    txtData->setEnabled(true);
    // clear() and setText() do not fire textEdited, so loading a value does not by itself enter it
    // in PendingValues.
    txtData->clear();
    const int fieldId = ssCustomPersonalFields->field(QStringLiteral("PersonalInfoId")).toInt();
    nFieldBeingTyped = fieldId;
    bool pending = false;
    for (const auto& [id, text] : PendingValues) {
        if (id == fieldId) {
            txtData->setText(text);
            pending = true;
            break;
        }
    }
    if (!pending)
        txtData->setText(db.scalar(QStringLiteral("SELECT Data FROM CustomPersonalData "
                                                  "WHERE UserId = ? AND PersonalInfoId = ?"),
                                   {txtUserId->text(), fieldId})
                             .toString());
    txtData->setFocus();
}

// Files the text of txtData under the field being typed. It runs on every keystroke, on leaving
// the box and at OK, so an existing entry is replaced rather than joined by a second: typing "ab"
// leaves one entry holding "ab". Without a chosen row or a known field it does nothing.
void frmAddEditUser::DataLostFocus()
{
    if (lstCustomPersonalInfo->currentRow() < 0 || nFieldBeingTyped < 0)
        return;
    for (auto& pair : PendingValues) {
        if (pair.first == nFieldBeingTyped) {
            pair.second = sStored(txtData->text());
            return;
        }
    }
    PendingValues.append({nFieldBeingTyped, sStored(txtData->text())});
}

// nShowMessage() waits for the user, so the focus is set after it; set earlier, it would be lost
// to the message box.
void frmAddEditUser::fail(QWidget* focus, const QString& text)
{
    nShowMessage(text, QStringLiteral("Error"), kInform, this);
    focus->setFocus();
}

// Stops at the first problem, shows it and puts the focus on the control to correct. The ID is
// checked only when adding, as an edit cannot change it. Nothing is written to the record set
// here.
bool frmAddEditUser::bUserVerification()
{
    const QString id = txtUserId->text();
    const bool adding = sMode == QLatin1String("Add");
    if (adding) {
        if (id.isEmpty()) {
            fail(txtUserId, QStringLiteral("You must enter a Employee ID."));
            return false;
        }
        // Only the length is compared: with 4 digits configured, "123" and "12345" are both turned
        // down.
        if (id.size() != m_userDigits) {
            fail(txtUserId, QStringLiteral("Employee ID must have ") +
                                QString::number(m_userDigits) + QStringLiteral(" digit(s)."));
            return false;
        }
        // Compared as the database compares texts, without regard to letter case.
        const QVariant n = db.scalar(
            QStringLiteral("SELECT COUNT(*) FROM UserInfo WHERE LOWER(UserId) = LOWER(?)"), {id});
        // An invalid result means the count could not be had. It is treated like a taken ID, so no
        // employee is added without this check.
        if (!n.isValid() || n.toInt() > 0) {
            fail(txtUserId, QStringLiteral("Employee ID ") + id +
                                QStringLiteral(" already exists.  Please select another."));
            return false;
        }
    }
    // Spaces alone would give a name nobody can see in the lists.
    if (txtUserName->text().trimmed().isEmpty()) {
        fail(txtUserName, QStringLiteral("Please enter a Employee name."));
        return false;
    }
    if (chkLunch->isChecked() && mskLunchDuration->text().trimmed().isEmpty()) {
        fail(mskLunchDuration, QStringLiteral("Please enter a lunch duration."));
        return false;
    }
    // Skipped when no password was typed, as in an edit that leaves it alone.
    if (bPasswordChanged && txtConfirm->text() != txtPassword->text()) {
        fail(txtConfirm, QStringLiteral("Password confirmation was not correct."));
        txtConfirm->selectAll();
        return false;
    }
    return true;
}

// Copies the first page into the set, which must already be in add or edit mode. The checks come
// before the first setField(), so false means no field was touched and the caller has only to
// cancel the row.
bool frmAddEditUser::bUpdateEmployeeInformation()
{
    if (!bUserVerification())
        return false;
    RecordSet& u = dsUsersInfo;
    const bool adding = sMode == QLatin1String("Add");
    if (adding) {
        u.setField(QStringLiteral("UserId"), txtUserId->text());
    }
    u.setField(QStringLiteral("Name"), txtUserName->text().trimmed());
    if (optFingerVer->isChecked()) {
        u.setField(QStringLiteral("UseFingerprint"), true);
        const int i = cboPrimaryFinger->currentIndex();
        // With no finger chosen, TemplateId keeps the value it has.
        if (i >= 0 && dsEnrolledFingers && i < dsEnrolledFingers->count())
            u.setField(QStringLiteral("TemplateId"),
                       dsEnrolledFingers->value(i, QStringLiteral("TemplateId")));
    } else {
        u.setField(QStringLiteral("UseFingerprint"), false);
    }
    const QVariant week1 = templateIdOf(cboSchWk1);
    // An invalid id means no choice was made, so the field is left out rather than overwritten
    // with 0.
    if (week1.isValid())
        u.setField(QStringLiteral("SchTempIdWeek1"), week1.toInt());
    const QVariant week2 = templateIdOf(cboSchWk2);
    if (week2.isValid())
        u.setField(QStringLiteral("SchTempIdWeek2"), week2.toInt());
    u.setField(QStringLiteral("RestrictToSchedule"), chkRestrictToSchedule->isChecked());
    // LunchPunchOut is the opposite of the box: ticked with 30 typed, the row gets a LunchDuration
    // of 30 and LunchPunchOut false. Unticked, the stored duration is not touched.
    if (chkLunch->isChecked()) {
        u.setField(QStringLiteral("LunchDuration"), mskLunchDuration->text().trimmed().toInt());
        u.setField(QStringLiteral("LunchPunchOut"), false);
    } else {
        u.setField(QStringLiteral("LunchPunchOut"), true);
    }
    // In an edit with no new password the box is empty, and hashing it would replace the
    // employee's real password.
    if (adding || bPasswordChanged)
        u.setField(QStringLiteral("Password"), Passwords::hashEmployee(txtPassword->text()));
    return true;
}

// Only sets fields on the row; the update() in UpdateUserInfo() writes them together with the
// first page.
void frmAddEditUser::UpdatePersonalInformation()
{
    RecordSet& u = dsUsersInfo;
    u.setField(QStringLiteral("Street"), sStored(txtStreet->text()));
    u.setField(QStringLiteral("City"), sStored(txtCity->text()));
    u.setField(QStringLiteral("State"), sStored(txtState->text()));
    u.setField(QStringLiteral("Zip"), sStored(txtZip->text()));
    u.setField(QStringLiteral("Phone1"), sStored(txtPhone1->text()));
    u.setField(QStringLiteral("Phone2"), sStored(txtPhone2->text()));
}

void frmAddEditUser::UpdateUserInfo()
{
    // Enter or a keyboard shortcut can press OK while the focus is still in txtData, so its text
    // is filed first.
    DataLostFocus();
    RecordSet& u = dsUsersInfo;
    const bool adding = sMode == QLatin1String("Add");
    // The set must be in add or edit mode before any field is set. An edit finds its row again by
    // ID rather than relying on where the set now stands.
    if (adding) {
        u.addNew();
    } else {
        if (!u.findFirst(QStringLiteral("UserId"), txtUserId->text()))
            return;
        u.edit();
    }
    if (!bUpdateEmployeeInformation()) {
        // The dialog stays open for a correction, and the next OK starts a new addNew() or edit(),
        // so this attempt must be dropped first.
        u.cancelUpdate();
        return;
    }
    UpdatePersonalInformation();

    // The employee row and the personal values are written together, or not at all.
    const QString id = txtUserId->text();
    WriteResult result;
    {
        // The inner block destroys tx before the set is read again and before a message box waits
        // for the user.
        WriteTransaction tx(db);
        // Each step runs only if the one before it worked. The error comes from the object that
        // failed: the database for starting and committing, the set for its own update.
        if (!tx.ok()) {
            result = {false, db.lastConflict(), db.lastErrorText()};
        } else if (!u.update()) {
            result = {false, u.lastConflict(), u.lastErrorText()};
        } else {
            result = savePersonalValues(db, id, PendingValues);
            if (result.ok && !tx.commit())
                result = {false, db.lastConflict(), db.lastErrorText()};
        }
    }
    if (!result.ok) {
        u.cancelUpdate();
        // The set may now show a row the engine never kept; read it again from the table.
        u.requery();
        nShowMessage(sWriteRefusedMessage(QStringLiteral("Employee ") + id, result),
                     QStringLiteral("Error"), kInform, this);
        return;
    }
    // Emptied only after the commit, so after a refused write the typed values are still there for
    // another try.
    PendingValues.clear();

    // Asked after the commit, when the new employee's row is already in the database for the
    // enrollment to refer to.
    if (adding && optFingerVer->isChecked() &&
        nShowMessage(
            QStringLiteral("New employee was added successfully.  Would you like to enroll now?"),
            QStringLiteral("Enroll Now?"), kYesNo, this) == kAnswerFirst) {
        StartEnrollment(db, id, this);
    }
    // Listeners hear of the save while the dialog is still open, and get the name trimmed just as
    // it was stored.
    emit employeeSaved(id, txtUserName->text().trimmed(), adding);
    accept();
}

// Drops the typed values and the row being edited before closing. The cancelled signal comes last,
// so its listeners find the set out of add or edit mode.
void frmAddEditUser::cmdCancel_Click()
{
    PendingValues.clear();
    dsUsersInfo.cancelUpdate();
    reject();
    emit cancelled();
}
