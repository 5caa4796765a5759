/*
 * Builds the form for a new employee's starting settings and moves its values between the controls
 * and DefaultsStore. Clicks, picks from the combo boxes and typed keys set m_changed, which alone
 * decides whether Save and Cancel are enabled. A load fills the controls through setters that do
 * not fire the connected signals, so it does not count as a change. open() has to come first:
 * without a database a load does nothing and a save returns false.
 */
#include "DefaultsTab.h"

#include "DateTime.h"
#include "DefaultsStore.h"
#include "PopUpHelp.h"
#include "TabControls.h"
#include "VMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace tabcontrols;

// Creates the frames with their controls, lays them out two by two above the buttons, and connects
// the signals last, when the widgets they use exist. Nothing is read from the database here.
DefaultsTab::DefaultsTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabDefaults"));
    fraVerificationType =
        frame(QStringLiteral("Verification Type"), this, QStringLiteral("fraVerificationType"));
    // Index 0 is the password and index 1 the fingerprint. Loading, saving and the click handler
    // all rely on these positions.
    optDefPassword[0] = named(new QRadioButton(QStringLiteral(" Password"), fraVerificationType),
                              QStringLiteral("optDefPassword_0"));
    optDefPassword[1] = named(new QRadioButton(QStringLiteral(" Fingerprint"), fraVerificationType),
                              QStringLiteral("optDefPassword_1"));
    cboFinger = named(new QComboBox(fraVerificationType), QStringLiteral("cboFinger"));
    auto* lv = new QGridLayout(fraVerificationType);
    lv->addWidget(optDefPassword[0], 0, 0);
    lv->addWidget(optDefPassword[1], 1, 0);
    // A label made without a parent is adopted by the frame when it enters the frame's layout,
    // which then also deletes it.
    lv->addWidget(new QLabel(QStringLiteral("Default Finger To Enroll")), 2, 0);
    lv->addWidget(cboFinger, 3, 0);

    fraSchedules =
        frame(QStringLiteral("Employees Schedules"), this, QStringLiteral("fraSchedules"));
    cboWeek1 = named(new QComboBox(fraSchedules), QStringLiteral("cboWeek1"));
    cboWeek2 = named(new QComboBox(fraSchedules), QStringLiteral("cboWeek2"));
    auto* ls = new QGridLayout(fraSchedules);
    ls->addWidget(new QLabel(QStringLiteral("First Week")), 0, 0);
    ls->addWidget(cboWeek1, 0, 1);
    ls->addWidget(new QLabel(QStringLiteral("Second Week")), 1, 0);
    ls->addWidget(cboWeek2, 1, 1);

    fraRestrict = frame(QStringLiteral("Restrict Employees To Schedules"), this,
                        QStringLiteral("fraRestrict"));
    chkRestrict = named(new QCheckBox(QStringLiteral("Restrict To Schedule"), fraRestrict),
                        QStringLiteral("chkRestrict"));
    txtRestrictMin = named(new QLineEdit(fraRestrict), QStringLiteral("txtRestrictMin"));
    auto* lr = new QGridLayout(fraRestrict);
    lr->addWidget(chkRestrict, 0, 0, 1, 3);
    lr->addWidget(new QLabel(QStringLiteral("Restrict Clocking In To")), 1, 0);
    lr->addWidget(txtRestrictMin, 1, 1);
    lr->addWidget(new QLabel(QStringLiteral("minutes")), 1, 2);

    fraLunch = frame(QStringLiteral("Lunch"), this, QStringLiteral("fraLunch"));
    chkLunchOut =
        named(new QCheckBox(QStringLiteral(" Automatically Subtract Lunch Time"), fraLunch),
              QStringLiteral("chkLunchOut"));
    txtLunchOut = named(new QLineEdit(fraLunch), QStringLiteral("txtLunchOut"));
    auto* ll = new QGridLayout(fraLunch);
    ll->addWidget(chkLunchOut, 0, 0, 1, 3);
    ll->addWidget(new QLabel(QStringLiteral("Lunch Duration")), 1, 0);
    ll->addWidget(txtLunchOut, 1, 1);
    ll->addWidget(new QLabel(QStringLiteral("Minutes")), 1, 2);

    // Three digits at most, so a typed value runs from 0 to 999. The pattern also accepts an empty
    // box, which SaveDefaults() reads as 0.
    for (QLineEdit* box : {txtRestrictMin, txtLunchOut}) {
        box->setMaxLength(3);
        box->setFixedWidth(50);
        // Pasted text obeys the same rule as typed keys.
        box->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), box));
        // Sends the key presses of both boxes through eventFilter() before the boxes see them.
        box->installEventFilter(this);
    }

    cmdDefaultCancel =
        named(new QPushButton(QStringLiteral("Cancel"), this), QStringLiteral("cmdDefaultCancel"));
    cmdDefaultSave =
        named(new QPushButton(QStringLiteral("Save"), this), QStringLiteral("cmdDefaultSave"));

    auto* grid = new QGridLayout;
    grid->addWidget(fraVerificationType, 0, 0);
    grid->addWidget(fraSchedules, 0, 1);
    grid->addWidget(fraRestrict, 1, 0);
    grid->addWidget(fraLunch, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdDefaultCancel);
    buttons->addWidget(cmdDefaultSave);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addStretch();
    lay->addLayout(buttons);

    // The radio buttons already have their new state when clicked arrives, so testing the
    // fingerprint button is enough to tell which of the two was chosen.
    for (int i = 0; i < 2; ++i)
        connect(optDefPassword[i], &QRadioButton::clicked, this, [this] {
            const bool finger = optDefPassword[1]->isChecked();
            cboFinger->setEnabled(finger);
            markChanged();
            if (finger)
                cboFinger->setFocus();
        });
    // activated comes only when the user picks an entry. currentIndexChanged would also come from
    // clear() and addItem() during a load and mark the tab as changed.
    for (QComboBox* c : {cboFinger, cboWeek1, cboWeek2})
        connect(c, &QComboBox::activated, this, &DefaultsTab::markChanged);
    connect(chkLunchOut, &QCheckBox::clicked, this,
            [this] { checkClicked(chkLunchOut, txtLunchOut); });
    connect(chkRestrict, &QCheckBox::clicked, this,
            [this] { checkClicked(chkRestrict, txtRestrictMin); });
    connect(cmdDefaultSave, &QPushButton::clicked, this, [this] {
        m_changed = false;
        // A refused write keeps the change mark so that Save can be pressed again.
        if (!SaveDefaults())
            m_changed = true;
        // SaveDefaults() touches neither the mark nor the buttons, so they are brought up to date
        // here after either outcome.
        UpdateDefaultsTabButtons();
    });
    // Cancel drops the edits by loading the row again; the load ends in forgetChanges(), which
    // turns both buttons off.
    connect(cmdDefaultCancel, &QPushButton::clicked, this, [this] {
        m_changed = false;
        UpdateDefaultsTab();
    });
}

// Keeps only a pointer, so the database must live until close() is called. Nothing is shown until
// UpdateDefaultsTab() runs.
void DefaultsTab::open(Database& db)
{
    m_db = &db;
}

void DefaultsTab::close()
{
    m_db = nullptr;
    // Loading keeps what a Null column leaves alone, so nothing of this database may stay on
    // show for the next one.
    for (QCheckBox* c : {chkLunchOut, chkRestrict})
        c->setChecked(false);
    for (QLineEdit* e : {txtLunchOut, txtRestrictMin}) {
        e->clear();
        e->setEnabled(false);
    }
    // The two buttons share a parent and exclude each other, so checking this one also clears the
    // fingerprint choice.
    optDefPassword[0]->setChecked(true);
    for (QComboBox* c : {cboFinger, cboWeek1, cboWeek2})
        c->clear();
    m_changed = false;
    UpdateDefaultsTabButtons();
}

void DefaultsTab::addHints(PopUpHelp& help)
{
    help.addHint(chkLunchOut, QStringLiteral("Employees don't manually clock out for lunch"),
                 QStringLiteral("Bottomleft"));
    help.addHint(chkRestrict, QStringLiteral("Employees can't clock in outside of schedule"),
                 QStringLiteral("BottomRight"));
    help.addHint(optDefPassword[0], QStringLiteral("Verify Using Password"),
                 QStringLiteral("bottomright"));
    help.addHint(optDefPassword[1], QStringLiteral("Verify Using Finger Print"),
                 QStringLiteral("bottomright"));
    for (QWidget* w : {fraVerificationType, fraLunch, fraRestrict})
        help.addEnder(w);
}

// Returning true keeps a key from the box and false lets it through. "7" and Backspace reach the
// box, while "a" or a space stops here.
bool DefaultsTab::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && (watched == txtLunchOut || watched == txtRestrictMin)) {
        auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        const bool backspace = k->key() == Qt::Key_Backspace;
        // Backspace is tested by its key code because its text is a control character, which
        // isPrint() rejects.
        const bool typed = backspace || (!t.isEmpty() && t.at(0).isPrint());
        if (!typed)
            return false; // navigation keys keep working
        // The mark for typed minutes is set here, since no text signal of the two boxes is
        // connected.
        markChanged();
        const bool digit = t.size() == 1 && t.at(0) >= u'0' && t.at(0) <= u'9';
        return !(digit || backspace);
    }
    return QWidget::eventFilter(watched, e);
}

void DefaultsTab::markChanged()
{
    m_changed = true;
    UpdateDefaultsTabButtons();
}

void DefaultsTab::forgetChanges()
{
    m_changed = false;
    UpdateDefaultsTabButtons();
}

void DefaultsTab::UpdateDefaultsTabButtons()
{
    cmdDefaultCancel->setEnabled(m_changed);
    cmdDefaultSave->setEnabled(m_changed);
}

// Serves both pairs of check box and minutes box. The box is enabled before it gets the focus
// because Qt gives no focus to a disabled widget. Selecting the whole text lets the first digit
// typed replace the old number.
void DefaultsTab::checkClicked(QCheckBox* box, QLineEdit* minutes)
{
    m_changed = true;
    minutes->setEnabled(box->isChecked());
    if (box->isChecked()) {
        minutes->setFocus();
        minutes->selectAll();
    }
    UpdateDefaultsTabButtons();
}

// Fills the tab from a single load() and clears the change mark last. For the check boxes there
// are three cases: no row unchecks them, a Null column leaves them alone, and a stored value is
// shown. The lunch box shows the opposite of LunchClockOut, so a stored false appears as checked;
// save() turns it round again.
void DefaultsTab::UpdateDefaultsTab()
{
    if (!m_db)
        return;
    DefaultsStore store(*m_db);
    const DefaultsData d = store.load();

    // A Null column leaves what the control shows.
    if (!d.haveRow)
        chkLunchOut->setChecked(false);
    else if (d.lunchClockOut)
        chkLunchOut->setChecked(!*d.lunchClockOut);
    if (d.lunchDuration)
        txtLunchOut->setText(DateFormat::plainNumber(*d.lunchDuration));
    txtLunchOut->setEnabled(chkLunchOut->isChecked());

    if (!d.haveRow)
        chkRestrict->setChecked(false);
    else if (d.restrictToSchedule)
        chkRestrict->setChecked(*d.restrictToSchedule);
    if (d.restrictMinutes)
        txtRestrictMin->setText(DateFormat::plainNumber(*d.restrictMinutes));
    txtRestrictMin->setEnabled(chkRestrict->isChecked());

    // Only a stored false selects the fingerprint. A Null column or a missing row counts as
    // password.
    const bool finger = d.usePassword && !*d.usePassword;
    optDefPassword[finger ? 1 : 0]->setChecked(true);
    cboFinger->setEnabled(finger);
    cboFinger->clear();
    for (const Choice& c : d.fingers)
        cboFinger->addItem(c.name);
    // A combo box selects the first item added to it by itself. Setting -1 undoes that, so a
    // finger ID that is not in the list shows as no choice instead of as the first finger.
    cboFinger->setCurrentIndex(-1);
    for (int i = 0; d.fingerId && i < d.fingers.size(); ++i) {
        if (d.fingers[i].id == *d.fingerId) {
            cboFinger->setCurrentIndex(i);
            break;
        }
    }

    cboWeek1->clear();
    cboWeek2->clear();
    if (!d.templates.isEmpty()) {
        for (QComboBox* c : {cboWeek1, cboWeek2}) {
            for (const Choice& t : d.templates)
                c->addItem(t.name);
            // The blank entry goes last so that template i stays at combo index i, which the
            // search below relies on.
            c->addItem(QStringLiteral(" "));
            c->setCurrentIndex(-1);
        }
    }
    if (d.haveRow) {
        const QList<std::pair<QComboBox*, std::optional<int>>> weeks = {
            {cboWeek1, d.week1Template}, {cboWeek2, d.week2Template}};
        // The weeks count 1 and 2 as clearWeekTemplate() expects, while the list counts from 0,
        // hence week - 1.
        for (int week = 1; week <= 2; ++week) {
            const auto& [combo, id] = weeks[week - 1];
            // A Null column leaves its combo box with nothing selected, whereas a stored 0 goes on
            // to the blank entry.
            if (!id)
                continue;
            int found = -1;
            for (int i = 0; i < d.templates.size() && found < 0; ++i)
                if (d.templates[i].id == *id)
                    found = i;
            if (found >= 0) {
                combo->setCurrentIndex(found);
                continue;
            }
            // The template is gone: the row stops pointing at it at once.
            if (*id != 0) {
                // A refused write is reported but does not stop the load, so the second week and
                // the change mark are still dealt with.
                if (const WriteResult r = store.clearWeekTemplate(week); !r.ok)
                    nShowMessage(sWriteRefusedMessage(QStringLiteral("The defaults"), r),
                                 QStringLiteral("Error"), kInform, window());
            }
            // Reached for a stored 0 and for a template that is gone. With three templates count()
            // is 4 and index 3 is the blank entry; with none count() is 0 and -1 selects nothing.
            combo->setCurrentIndex(combo->count() - 1);
        }
    }
    forgetChanges();
}

// Hands the controls to the store as they stand and leaves m_changed to the caller. The combo
// boxes hold names without keys, so texts are passed and the store looks up the IDs; a combo box
// with no selection passes an empty text. toInt() reads "045" as 45 and an empty box as 0.
bool DefaultsTab::SaveDefaults()
{
    if (!m_db)
        return false;
    DefaultsChoice c;
    c.subtractLunch = chkLunchOut->isChecked();
    c.lunchMinutes = txtLunchOut->text().toInt();
    c.restrict = chkRestrict->isChecked();
    c.restrictMinutes = txtRestrictMin->text().toInt();
    c.usePassword = optDefPassword[0]->isChecked();
    c.finger = cboFinger->currentText();
    c.week1 = cboWeek1->currentText();
    c.week2 = cboWeek2->currentText();
    const WriteResult r = DefaultsStore(*m_db).save(c);
    if (!r.ok) {
        nShowMessage(sWriteRefusedMessage(QStringLiteral("The defaults"), r),
                     QStringLiteral("Error"), kInform, window());
        return false;
    }
    return true;
}
