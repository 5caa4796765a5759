/*
 * Shows the site's settings as scroll bars, boxes and options, and writes them back when Save is
 * pressed. Loading runs from ConfigStore through setControls into the widgets, whose signals copy
 * each bar's value to its box and mark the tab as changed. Because loading sets off the same
 * signals as the user does, a reload ends by forgetting those marks. m_changed governs the Save
 * and Cancel buttons, while m_passwordChanged decides whether a password is written. Call open
 * before loading or saving; without a database the tab shows defaults and saves nothing.
 */
#include "ConfigurationTab.h"

#include "AdminLogic.h"
#include "ConfigRow.h"
#include "ConfigStore.h"
#include "ListHelpers.h"
#include "PopUpHelp.h"
#include "Settings.h"
#include "SiteTime.h"
#include "StationClock.h"
#include "TabControls.h"
#include "VMessage.h"
#include "frmEmployeeDigits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimeZone>
#include <QVBoxLayout>

using namespace tabcontrols;

// Builds the widgets with their ranges first and connects the signals afterwards, so that filling
// the zone list does not count as a change. The bars' ranges are also the limits of what can be
// saved, since SaveConfiguration reads the bars and not their boxes.
ConfigurationTab::ConfigurationTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabConfiguration"));

    fraFingerprint =
        frame(QStringLiteral("Fingerprint Verification"), this, QStringLiteral("fraFingerprint"));
    QWidget* ff = fraFingerprint;
    hsbVerification = bar(Qt::Horizontal, 0, 200, ff, QStringLiteral("hsbVerification"));
    hsbFalseFinger = bar(Qt::Horizontal, 0, 200, ff, QStringLiteral("hsbFalseFinger"));
    hsbHighSecurity = bar(Qt::Horizontal, 0, 200, ff, QStringLiteral("hsbHighSecurity"));
    hsbTimeout = bar(Qt::Horizontal, 1, 30, ff, QStringLiteral("hsbTimeout"));
    hsbValidationAttempts = bar(Qt::Horizontal, 1, 5, ff, QStringLiteral("hsbValidationAttempts"));
    hsbEnrollmentScans = bar(Qt::Horizontal, 3, 5, ff, QStringLiteral("hsbEnrollmentScans"));
    // Its box shows the value once the thumb is let go.
    hsbEnrollmentScans->setTracking(false);
    txtVerification = numberBox(ff, QStringLiteral("txtVerification"));
    txtFalseFinger = numberBox(ff, QStringLiteral("txtFalseFinger"));
    txtHighSecurity = numberBox(ff, QStringLiteral("txtHighSecurity"));
    txtTimeout = numberBox(ff, QStringLiteral("txtTimeout"));
    txtValidationAttempts = numberBox(ff, QStringLiteral("txtValidationAttempts"));
    txtEnrollmentScans = numberBox(ff, QStringLiteral("txtEnrollmentScans"));
    chkDisplayFinger =
        named(new QCheckBox(QStringLiteral("Display Picture of Fingerprint when Verifying"), ff),
              QStringLiteral("chkDisplayFinger"));
    auto* lf = new QGridLayout(ff);
    const QList<std::tuple<QString, QScrollBar*, QLineEdit*>> fingerRows = {
        {QStringLiteral("Verification Threshold:"), hsbVerification, txtVerification},
        {QStringLiteral("False Finger Threshold:"), hsbFalseFinger, txtFalseFinger},
        {QStringLiteral("High Security Threshold:"), hsbHighSecurity, txtHighSecurity},
        {QStringLiteral("Timeout Interval:"), hsbTimeout, txtTimeout},
        {QStringLiteral("Verification Attempts:"), hsbValidationAttempts, txtValidationAttempts},
        {QStringLiteral("Enrollment scans:"), hsbEnrollmentScans, txtEnrollmentScans},
    };
    // r counts on through the loop and ends at the first free row, where the check box then spans
    // all three columns.
    int r = 0;
    for (const auto& [label, sb, box] : fingerRows) {
        lf->addWidget(new QLabel(label), r, 0);
        lf->addWidget(box, r, 1);
        lf->addWidget(sb, r++, 2);
    }
    lf->addWidget(chkDisplayFinger, r, 0, 1, 3);

    fraAdminPassword =
        frame(QStringLiteral("Administrator Password"), this, QStringLiteral("fraAdminPassword"));
    QWidget* fp = fraAdminPassword;
    optNoPassword = named(new QRadioButton(QStringLiteral("No Administrator Password"), fp),
                          QStringLiteral("optNoPassword"));
    optPassword = named(new QRadioButton(QStringLiteral("Use Administrator Password"), fp),
                        QStringLiteral("optPassword"));
    lblPassword = named(new QLabel(QStringLiteral("Password:"), fp), QStringLiteral("lblPassword"));
    txtPassword = named(new QLineEdit(fp), QStringLiteral("txtPassword"));
    lblConfirm = named(new QLabel(QStringLiteral("Confirm:"), fp), QStringLiteral("lblConfirm"));
    txtConfirm = named(new QLineEdit(fp), QStringLiteral("txtConfirm"));
    for (QLineEdit* e : {txtPassword, txtConfirm})
        makePasswordBox(e);
    auto* lpw = new QGridLayout(fp);
    lpw->addWidget(optNoPassword, 0, 0, 1, 2);
    lpw->addWidget(optPassword, 1, 0, 1, 2);
    lpw->addWidget(lblPassword, 2, 0);
    lpw->addWidget(txtPassword, 2, 1);
    lpw->addWidget(lblConfirm, 3, 0);
    lpw->addWidget(txtConfirm, 3, 1);
    lpw->setRowStretch(4, 1);

    fraEmployeeConfig =
        frame(QStringLiteral("Employee Configuration"), this, QStringLiteral("fraEmployeeConfig"));
    QWidget* fe = fraEmployeeConfig;
    vsbEmployeeDigits = bar(Qt::Vertical, 1, 20, fe, QStringLiteral("vsbEmployeeDigits"));
    vsbRoundTimes = bar(Qt::Vertical, 0, 30, fe, QStringLiteral("vsbRoundTimes"));
    vsbHoursForLunch = bar(Qt::Vertical, 0, 20, fe, QStringLiteral("vsbHoursForLunch"));
    vsbTardyMinutes = bar(Qt::Vertical, 0, 59, fe, QStringLiteral("vsbTardyMinutes"));
    vsbRoundExample = bar(Qt::Vertical, 0, 59, fe, QStringLiteral("vsbRoundExample"));
    txtEmployeeDigits = numberBox(fe, QStringLiteral("txtEmployeeDigits"));
    txtRoundTimes = numberBox(fe, QStringLiteral("txtRoundTimes"));
    txtHoursForLunch = numberBox(fe, QStringLiteral("txtHoursForLunch"));
    txtTardyMinutes = numberBox(fe, QStringLiteral("txtTardyMinutes"));
    lblEmployeeDigitsEx = named(new QLabel(fe), QStringLiteral("lblEmployeeDigitsEx"));
    lblRoundEx1 = named(new QLabel(fe), QStringLiteral("lblRoundEx1"));
    lblRoundEx2 = named(new QLabel(fe), QStringLiteral("lblRoundEx2"));
    auto* le = new QGridLayout(fe);
    // Lays out one setting as label, box with bar, and trailing words. With no trailing words the
    // third column stays free, which row 0 uses for its ID example.
    auto numberRow = [le](int row, const QString& label, QLineEdit* box, QScrollBar* sb,
                          const QString& after) {
        le->addWidget(new QLabel(label), row, 0);
        auto* h = new QHBoxLayout;
        h->setSpacing(0);
        h->addWidget(box);
        h->addWidget(sb);
        le->addLayout(h, row, 1);
        if (!after.isEmpty())
            le->addWidget(new QLabel(after), row, 2);
    };
    numberRow(0, QStringLiteral("Number of digits in Employee ID:"), txtEmployeeDigits,
              vsbEmployeeDigits, {});
    auto* digitsEx = new QHBoxLayout;
    digitsEx->addWidget(new QLabel(QStringLiteral("Example:")));
    digitsEx->addWidget(lblEmployeeDigitsEx, 1);
    le->addLayout(digitsEx, 0, 2, 1, 2);
    numberRow(1, QStringLiteral("Round Clock In/Out times to the closest:"), txtRoundTimes,
              vsbRoundTimes, QStringLiteral("minutes."));
    auto* roundEx = new QHBoxLayout;
    roundEx->addWidget(new QLabel(QStringLiteral("Example:")));
    roundEx->addWidget(lblRoundEx1);
    roundEx->addWidget(vsbRoundExample);
    roundEx->addWidget(new QLabel(QStringLiteral("Converts")));
    roundEx->addWidget(new QLabel(QStringLiteral("to")));
    roundEx->addWidget(lblRoundEx2);
    roundEx->addStretch();
    le->addLayout(roundEx, 1, 3);
    numberRow(2, QStringLiteral("Number of hours worked before subtracting lunch:"),
              txtHoursForLunch, vsbHoursForLunch, QStringLiteral("hours."));
    numberRow(3, QStringLiteral("Number of minutes before counted as tardy:"), txtTardyMinutes,
              vsbTardyMinutes, QStringLiteral("minutes."));
    le->setColumnStretch(3, 1);

    fraReview = frame(QStringLiteral("Review and Overtime"), this, QStringLiteral("fraReview"));
    txtOpenRecordHours = named(new QLineEdit(fraReview), QStringLiteral("txtOpenRecordHours"));
    txtOvertimeWeek = named(new QLineEdit(fraReview), QStringLiteral("txtOvertimeWeek"));
    txtOvertimeDay = named(new QLineEdit(fraReview), QStringLiteral("txtOvertimeDay"));
    auto* lr = new QGridLayout(fraReview);
    const std::pair<const char*, QLineEdit*> reviewRows[] = {
        {"Review records still open after:", txtOpenRecordHours},
        {"Overtime after, in a week:", txtOvertimeWeek},
        {"Overtime after, in a day:", txtOvertimeDay}};
    // Row 0 differs from the others in what an empty box means: a default number of hours there,
    // no overtime in the two below.
    for (int i = 0; i < 3; ++i) {
        reviewRows[i].second->setMaximumWidth(80);
        lr->addWidget(new QLabel(QLatin1String(reviewRows[i].first)), i, 0);
        lr->addWidget(reviewRows[i].second, i, 1);
        lr->addWidget(new QLabel(i == 0 ? QStringLiteral("hours (empty: %1).")
                                              .arg(ConfigRow::kDefaultOpenRecordHours)
                                        : QStringLiteral("hours (empty: no overtime).")),
                      i, 2);
        connect(reviewRows[i].second, &QLineEdit::textEdited, this, &ConfigurationTab::markChanged);
    }
    lr->setColumnStretch(3, 1);

    fraSite = frame(QStringLiteral("Site"), this, QStringLiteral("fraSite"));
    cboSiteTimeZone = named(new QComboBox(fraSite), QStringLiteral("cboSiteTimeZone"));
    // Names may be typed as well as picked. NoInsert keeps typed text out of the list, so a name
    // is checked only when SaveConfiguration looks it up.
    cboSiteTimeZone->setEditable(true);
    cboSiteTimeZone->setInsertPolicy(QComboBox::NoInsert);
    // Sized for a usual name, not the list's longest: the tab keeps its width.
    cboSiteTimeZone->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboSiteTimeZone->setMinimumContentsLength(18);
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
        cboSiteTimeZone->addItem(QString::fromUtf8(id));
    // Runs before the signal is connected, so the first selection does not mark the tab as
    // changed.
    setSiteZone(QString::fromUtf8(site::zone().id()));
    txtClockSkew = named(new QLineEdit(fraSite), QStringLiteral("txtClockSkew"));
    txtClockSkew->setMaximumWidth(80);
    auto* ls = new QGridLayout(fraSite);
    ls->addWidget(new QLabel(QStringLiteral("Time zone:")), 0, 0);
    ls->addWidget(cboSiteTimeZone, 0, 1, 1, 2);
    ls->addWidget(new QLabel(QStringLiteral("Station clocks may differ by:")), 1, 0);
    ls->addWidget(txtClockSkew, 1, 1);
    ls->addWidget(new QLabel(QStringLiteral("minutes (empty: %1).").arg(kDefaultClockSkewMinutes)),
                  1, 2);
    ls->setColumnStretch(2, 1);
    ls->setRowStretch(2, 1);
    // This signal also fires when code selects another zone, unlike textEdited on the next line,
    // which only typing sets off.
    connect(cboSiteTimeZone, &QComboBox::currentTextChanged, this, &ConfigurationTab::markChanged);
    connect(txtClockSkew, &QLineEdit::textEdited, this, &ConfigurationTab::markChanged);

    chkHelp =
        named(new QCheckBox(QStringLiteral("Show Pop Up Help"), this), QStringLiteral("chkHelp"));
    cmdDefault =
        named(new QPushButton(QStringLiteral("Default"), this), QStringLiteral("cmdDefault"));
    cmdCancel = named(new QPushButton(QStringLiteral("Cancel"), this), QStringLiteral("cmdCancel"));
    cmdSave = named(new QPushButton(QStringLiteral("Save"), this), QStringLiteral("cmdSave"));

    auto* upper = new QHBoxLayout;
    upper->addWidget(fraFingerprint, 3);
    upper->addWidget(fraAdminPassword, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkHelp);
    buttons->addStretch();
    buttons->addWidget(cmdDefault);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdSave);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(upper);
    lay->addWidget(fraEmployeeConfig);
    auto* lower = new QHBoxLayout;
    lower->addWidget(fraReview, 3);
    lower->addWidget(fraSite, 2);
    lay->addLayout(lower);
    lay->addStretch();
    lay->addLayout(buttons);

    // The bar for the rounding example is left out here: it only demonstrates the rounding, is
    // never saved, and so must not enable Save.
    for (QScrollBar* sb :
         {hsbVerification, hsbFalseFinger, hsbHighSecurity, hsbTimeout, hsbValidationAttempts,
          hsbEnrollmentScans, vsbEmployeeDigits, vsbRoundTimes, vsbHoursForLunch, vsbTardyMinutes})
        connect(sb, &QScrollBar::valueChanged, this, [this, sb] { scrollChanged(sb); });
    // The left label shows the chosen minute with two digits, as "11:05" for 5, and the right one
    // the same time after rounding to the current setting.
    connect(vsbRoundExample, &QScrollBar::valueChanged, this, [this](int m) {
        lblRoundEx1->setText(QStringLiteral("11:") +
                             QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
        lblRoundEx2->setText(sRoundExample(m, vsbRoundTimes->value()));
    });
    connect(chkDisplayFinger, &QCheckBox::clicked, this, &ConfigurationTab::markChanged);
    connect(chkHelp, &QCheckBox::clicked, this, &ConfigurationTab::markChanged);
    // toggled reaches both options on each switch, so the one being switched off returns at once
    // and only the new choice acts.
    connect(optNoPassword, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        enablePassword(false);
        markChanged();
    });
    // Also runs when a stored setting is loaded, so it enables the password box but does not treat
    // the password as new.
    connect(optPassword, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        lblPassword->setEnabled(true);
        txtPassword->setEnabled(true);
        markChanged();
    });
    // clicked comes only from the user, and also when the option is already chosen. From then on
    // Save compares the two boxes and stores what they hold.
    connect(optPassword, &QRadioButton::clicked, this, [this] {
        // Choosing the option by hand starts a new password (the empty text included).
        m_passwordChanged = true;
        lblConfirm->setEnabled(true);
        txtConfirm->setEnabled(true);
        markChanged();
        // The focus moves only in a window that is already on screen.
        if (window()->isVisible())
            txtPassword->setFocus();
    });
    // Typing is the other way to start a new password. Clearing the box from code does not emit
    // textEdited, so a reload leaves the mark alone.
    connect(txtPassword, &QLineEdit::textEdited, this, [this] {
        m_passwordChanged = true;
        lblConfirm->setEnabled(true);
        txtConfirm->setEnabled(true);
        markChanged();
    });
    connect(txtConfirm, &QLineEdit::textEdited, this, &ConfigurationTab::markChanged);
    // Only the controls change here; the database keeps its values until Save, and Cancel brings
    // them back.
    connect(cmdDefault, &QPushButton::clicked, this,
            [this] { setControls(ConfigValues::defaultButton()); });
    connect(cmdCancel, &QPushButton::clicked, this, &ConfigurationTab::UpdateConfigurationTab);
    // The buttons are refreshed whatever the outcome, so after a failed save they still follow
    // m_changed.
    connect(cmdSave, &QPushButton::clicked, this, [this] {
        SaveConfiguration();
        UpdateConfigurationTabButtons();
    });

    // Setting a bar's value before its range would clip it; the ranges come with the bars.
    vsbRoundExample->setValue(23);
    lblRoundEx1->setText(QStringLiteral("11:23"));
}

ConfigurationTab::~ConfigurationTab() = default;

// Only keeps the pointer and loads nothing; UpdateConfigurationTab does that. The database is not
// owned and must outlive its use here, or close must be called first.
void ConfigurationTab::open(Database& db)
{
    m_db = &db;
}

void ConfigurationTab::close()
{
    m_db = nullptr;
}

bool ConfigurationTab::helpShown() const
{
    return chkHelp->isChecked();
}

// Checking the box from code emits no clicked signal, so restoring the help choice does not mark
// the tab as changed.
void ConfigurationTab::setHelpShown(bool on)
{
    chkHelp->setChecked(on);
}

void ConfigurationTab::addHints(PopUpHelp& help)
{
    help.addHint(cmdSave, QStringLiteral("Save Configuration Settings"), QStringLiteral("TOPLEFT"));
    help.addHint(cmdCancel, QStringLiteral("Cancel Changes Made"), QStringLiteral("TOPLEFT"));
    help.addHint(cmdDefault, QStringLiteral("Use Default Settings"), QStringLiteral("TOPLEFT"));
    for (QWidget* w : {fraFingerprint, fraAdminPassword, fraEmployeeConfig})
        help.addEnder(w);
}

void ConfigurationTab::markChanged()
{
    m_changed = true;
    UpdateConfigurationTabButtons();
}

// Belongs at the end of a reload, because setting the controls marks them as changed on the way.
void ConfigurationTab::forgetChanges()
{
    m_passwordChanged = false;
    m_changed = false;
    UpdateConfigurationTabButtons();
}

void ConfigurationTab::UpdateConfigurationTabButtons()
{
    cmdCancel->setEnabled(m_changed);
    cmdSave->setEnabled(m_changed);
}

void ConfigurationTab::enablePassword(bool on)
{
    // The casts give the labels and edit boxes one common pointer type, which the braced list
    // needs.
    for (QWidget* w : {static_cast<QWidget*>(lblPassword), static_cast<QWidget*>(txtPassword),
                       static_cast<QWidget*>(lblConfirm), static_cast<QWidget*>(txtConfirm)})
        w->setEnabled(on);
}

// Common handler of all the bars that hold a setting. It copies the value to the matching box,
// renews the example that depends on it and marks the tab as changed, even when code moved the
// bar. A new bar needs a branch here as well as a place in the constructor's connection list.
void ConfigurationTab::scrollChanged(QScrollBar* sb)
{
    const QString v = QString::number(sb->value());
    if (sb == hsbVerification)
        txtVerification->setText(v);
    else if (sb == hsbFalseFinger)
        txtFalseFinger->setText(v);
    else if (sb == hsbHighSecurity)
        txtHighSecurity->setText(v);
    else if (sb == hsbTimeout)
        txtTimeout->setText(v);
    else if (sb == hsbValidationAttempts)
        txtValidationAttempts->setText(v);
    else if (sb == hsbEnrollmentScans)
        txtEnrollmentScans->setText(v);
    else if (sb == vsbEmployeeDigits) {
        txtEmployeeDigits->setText(v);
        lblEmployeeDigitsEx->setText(sDigitExample(sb->value()));
    } else if (sb == vsbRoundTimes) {
        txtRoundTimes->setText(v);
        // The rounded example depends on two bars, so it is renewed here as well as when the
        // example minute moves.
        lblRoundEx2->setText(sRoundExample(vsbRoundExample->value(), sb->value()));
    } else if (sb == vsbHoursForLunch)
        txtHoursForLunch->setText(v);
    else if (sb == vsbTardyMinutes)
        txtTardyMinutes->setText(v);
    markChanged();
}

// With the timeout's range of 1 to 30, a stored 0 shows as 1 and a stored 45 as 30. Save reads the
// bar, so it is the limited value that is written back.
void ConfigurationTab::setScroll(QScrollBar* sb, int v)
{
    // Below the range shows the lowest value, above it the highest.
    const int value = qBound(sb->minimum(), v, sb->maximum());
    // A bar emits nothing when its value stays the same, so the box would miss its text without
    // this direct call. That happens on a first load when the stored value equals the bar's
    // starting value.
    if (sb->value() == value)
        scrollChanged(sb); // the box and example still show this value
    else
        sb->setValue(value);
}

void ConfigurationTab::setSiteZone(const QString& ianaName)
{
    // A zone the list leaves out (Etc/UTC) is offered beside the others.
    if (cboSiteTimeZone->findText(ianaName) < 0)
        cboSiteTimeZone->addItem(ianaName);
    // The lookup is repeated because the name may just have been added.
    cboSiteTimeZone->setCurrentIndex(cboSiteTimeZone->findText(ianaName));
}

// Fills the controls from v without touching the database or the help choice. The tab always
// counts as changed afterwards, so a caller that only displays stored values must follow with
// forgetChanges.
void ConfigurationTab::setControls(const ConfigValues& v)
{
    setScroll(hsbVerification, v.verificationThreshold);
    setScroll(hsbFalseFinger, v.falseFingerThreshold);
    setScroll(hsbHighSecurity, v.highSecurityThreshold);
    setScroll(hsbTimeout, v.timeoutInterval);
    setScroll(hsbValidationAttempts, v.validationAttempts);
    setScroll(hsbEnrollmentScans, v.enrollmentScans);
    chkDisplayFinger->setChecked(v.displayBitmap);
    // The new choice is switched on, not the old one off: Qt does not let the checked button of an
    // exclusive group be unchecked directly.
    if (v.useAdminPassword)
        optPassword->setChecked(true);
    else
        optNoPassword->setChecked(true);
    setScroll(vsbEmployeeDigits, v.userDigits);
    setScroll(vsbRoundTimes, v.roundTimesTo);
    setScroll(vsbHoursForLunch, v.hoursForLunch);
    setScroll(vsbTardyMinutes, v.tardyMinutes);
    // An unset value must show as an empty box, since a 0 here would be refused on saving.
    txtOpenRecordHours->setText(v.openRecordHours ? QString::number(*v.openRecordHours)
                                                  : QString());
    txtOvertimeWeek->setText(sHoursText(v.overtimeWeekMinutes));
    txtOvertimeDay->setText(sHoursText(v.overtimeDayMinutes));
    // The Default button leaves the zone as it is.
    if (!v.siteTimeZone.isEmpty())
        setSiteZone(v.siteTimeZone);
    else if (cboSiteTimeZone->currentText().isEmpty())
        setSiteZone(QString::fromUtf8(site::zone().id()));
    txtClockSkew->setText(v.clockSkewMinutes ? QString::number(*v.clockSkewMinutes) : QString());
    markChanged();
}

// Discards whatever was entered and shows the stored settings, or the defaults when there is no
// database, no row or no readable one. Cancel uses it too.
void ConfigurationTab::UpdateConfigurationTab()
{
    const std::optional<ConfigValues> stored =
        m_db ? ConfigStore(*m_db).load() : std::optional<ConfigValues>();
    if (!stored) {
        setControls(ConfigValues::defaultButton());
    } else {
        setControls(*stored);
        // The boxes are set explicitly because toggled stays silent when the option was already
        // chosen. Otherwise a confirmation box opened by earlier typing would stay enabled after
        // Cancel.
        if (optNoPassword->isChecked()) {
            enablePassword(false);
        } else {
            lblPassword->setEnabled(true);
            txtPassword->setEnabled(true);
            // Confirmation is asked for only once a new password is typed.
            lblConfirm->setEnabled(false);
            txtConfirm->setEnabled(false);
        }
    }
    // Typed passwords are dropped on each reload, and the stored one is never shown because load
    // does not supply it.
    txtPassword->clear();
    txtConfirm->clear();
    // Has to stay last, after setControls has marked the tab as changed.
    forgetChanges();
}

// Always returns false, so that SaveConfiguration can show the message and leave in one statement.
bool ConfigurationTab::refusedWrite(const WriteResult& r)
{
    nShowMessage(sWriteRefusedMessage(QStringLiteral("The configuration"), r),
                 QStringLiteral("Error"), kInform, window());
    // The marks stay set so that Save can be pressed again.
    m_changed = true;
    UpdateConfigurationTabButtons();
    return false;
}

// Works in a fixed order: read the stored row, check the entries, then write the password, the ID
// length and the other settings, and last the local help choice. All entries are checked before
// the first write, so a mistyped value stores nothing. The writes are separate, however, and a
// later refusal does not take back an earlier one. True means the method ran to its end.
bool ConfigurationTab::SaveConfiguration()
{
    if (!m_db)
        return false;
    ConfigStore store(*m_db);
    const std::optional<ConfigValues> stored = store.load();
    if (!stored)
        return false; // no row: nothing is written, not even the help choice

    // What the tab shows now is what is written at the end, whatever the ID rewrite does meanwhile.
    ConfigValues shown;
    // The ID dialog below can set off refreshRequested, and whoever handles that may reload the
    // controls. Reading the bars now keeps the user's entries from being replaced by stored
    // values.
    shown.verificationThreshold = hsbVerification->value();
    shown.falseFingerThreshold = hsbFalseFinger->value();
    shown.highSecurityThreshold = hsbHighSecurity->value();
    shown.timeoutInterval = hsbTimeout->value();
    shown.validationAttempts = hsbValidationAttempts->value();
    shown.enrollmentScans = hsbEnrollmentScans->value();
    shown.displayBitmap = chkDisplayFinger->isChecked();
    shown.roundTimesTo = vsbRoundTimes->value();
    shown.hoursForLunch = vsbHoursForLunch->value();
    shown.tardyMinutes = vsbTardyMinutes->value();
    const bool showHelp = chkHelp->isChecked();
    {
        std::optional<int> openMinutes;
        // Shows the message and selects the faulty entry for retyping; its false becomes the
        // result of the whole save.
        const auto refuse = [this](QLineEdit* box, const QString& text) {
            nShowMessage(text, QStringLiteral("Error"), kInform, window());
            box->setFocus();
            box->selectAll();
            return false;
        };
        // The text is read as minutes first, so "12", "12:00" and "12.0" all pass as 720. "12.5"
        // gives 750, which is no whole hour, and is refused, as is 0.
        if (!bHoursText(txtOpenRecordHours->text(), 999 * 60, &openMinutes) ||
            (openMinutes && (*openMinutes % 60 != 0 || *openMinutes == 0)))
            return refuse(txtOpenRecordHours,
                          QStringLiteral("Please give the hours after which an open record is "
                                         "reviewed as a whole number from 1 to 999."));
        if (openMinutes)
            shown.openRecordHours = *openMinutes / 60;
        // 0 is allowed here and is stored as a threshold, unlike an empty box, which stores Null
        // and means no overtime. The limit is the 168 hours of a week.
        if (!bHoursText(txtOvertimeWeek->text(), 168 * 60, &shown.overtimeWeekMinutes))
            return refuse(txtOvertimeWeek,
                          QStringLiteral("Please give the weekly overtime threshold in hours "
                                         "(0 to 168, as 40, 37.5 or 37:30), or leave it empty."));
        if (!bHoursText(txtOvertimeDay->text(), 24 * 60, &shown.overtimeDayMinutes))
            return refuse(txtOvertimeDay,
                          QStringLiteral("Please give the daily overtime threshold in hours "
                                         "(0 to 24, as 8, 7.5 or 7:30), or leave it empty."));
        shown.siteTimeZone = cboSiteTimeZone->currentText().trimmed();
        // The box is editable, so its text can be something that is not in the list; this check
        // comes before the name is stored or put to use.
        if (!site::zoneNamed(shown.siteTimeZone).isValid())
            return refuse(cboSiteTimeZone->lineEdit(),
                          QStringLiteral("\"%1\" is not a time zone this computer knows.  Please "
                                         "choose the site's time zone from the list, as "
                                         "Europe/Berlin or America/New_York.")
                              .arg(shown.siteTimeZone));
        const QString skew = txtClockSkew->text().trimmed();
        // An empty box leaves the value unset, so Null is stored and not a copy of the default.
        if (!skew.isEmpty()) {
            bool number = false;
            const int minutes = skew.toInt(&number);
            // number is false for text such as "5a" or "2.5", which toInt does not accept as a
            // whole.
            if (!number || minutes < 1 || minutes > 1440)
                return refuse(txtClockSkew,
                              QStringLiteral("Please give the minutes a station's clock may "
                                             "differ from the server's as a whole number from 1 "
                                             "to 1440, or leave it empty (%1 minutes).")
                                  .arg(kDefaultClockSkewMinutes));
            shown.clockSkewMinutes = minutes;
        }
    }

    if (optPassword->isChecked()) {
        // The confirmation counts only when a new password was started. Otherwise both boxes are
        // empty and the stored password is meant to stay.
        if (m_passwordChanged && txtConfirm->text() != txtPassword->text()) {
            nShowMessage(QStringLiteral("Password confirmation was not correct."),
                         QStringLiteral("Error"), kInform, window());
            txtConfirm->setFocus();
            txtConfirm->selectAll();
            return false;
        }
        // Passing no password leaves the stored hash as it is, while an empty typed text is passed
        // on as a real one.
        const WriteResult r = store.saveAdminPassword(
            true, m_passwordChanged ? std::optional<QString>(txtPassword->text()) : std::nullopt);
        if (!r.ok)
            return refusedWrite(r);
        // The new password is stored now. If a later step fails and Save is pressed again, it is
        // neither confirmed nor hashed a second time.
        m_passwordChanged = false;
    } else if (const WriteResult r = store.saveAdminPassword(false, std::nullopt); !r.ok) {
        return refusedWrite(r);
    }

    // The comparison uses the stored length, where a Null counts as 0, so moving the bar and back
    // again changes nothing.
    const int oldDigits = stored->userDigits;
    const int newDigits = vsbEmployeeDigits->value();
    if (newDigits != oldDigits) {
        // Without employees there are no IDs to pad, so the length may go down as well as up. A
        // count that could not be read is -1 and takes the guarded branches below.
        if (store.employeeCount() == 0) {
            if (const WriteResult r = store.saveUserDigits(newDigits); !r.ok)
                return refusedWrite(r);
        } else if (newDigits < oldDigits) {
            nShowMessage(QStringLiteral("You cannot decrease the number of Employee Digits."),
                         QStringLiteral("Error"), kInform, window());
            // With signals blocked scrollChanged does not run, so the box and the example are set
            // by hand. With 5 stored and 3 chosen, all three go back to 5. The save then carries
            // on with the other settings.
            const QSignalBlocker block(vsbEmployeeDigits);
            vsbEmployeeDigits->setValue(oldDigits);
            txtEmployeeDigits->setText(QString::number(oldDigits));
            lblEmployeeDigitsEx->setText(sDigitExample(oldDigits));
        } else {
            // Any answer but the first stops the save before the settings are written. The refresh
            // request lets the owner bring the display back in line with the database.
            if (nShowMessage(QStringLiteral("You are about to change EVERY Employee's ID number.  "
                                            "Changes made are permenant.  Continue?"),
                             QStringLiteral("Change Employee Digits"), kYesNo,
                             window()) != kAnswerFirst) {
                emit refreshRequested();
                return false;
            }
            frmEmployeeDigits dlg(*m_db, newDigits, window());
            // Connected before exec, because the dialog reports changed employees while it is
            // running.
            connect(&dlg, &frmEmployeeDigits::employeesChanged, this,
                    &ConfigurationTab::refreshRequested);
            // The dialog's result is not looked at: the remaining settings are saved whether or
            // not the IDs were changed.
            dlg.exec();
        }
    }

    // Writes the values gathered at the start; the ID length is not among them, having been dealt
    // with above.
    if (const WriteResult r = store.saveSettings(shown); !r.ok)
        return refusedWrite(r);
    // load fills in the zone in use when the row names none, so confirming that same zone does not
    // count as a change. For the clock tolerance, going from empty to a number or back counts too.
    if (shown.siteTimeZone != stored->siteTimeZone ||
        shown.clockSkewMinutes != stored->clockSkewMinutes) {
        // This program shows the site's time from now on; stations take it at their refresh.
        site::setZoneName(shown.siteTimeZone);
        emit siteChanged();
    }
    // The help choice is kept in the program's settings and not in Config, and is written only
    // after the database has accepted everything else.
    Settings::write(QStringLiteral("Zelmadm"), QStringLiteral("Config"),
                    QStringLiteral("Show Help"),
                    showHelp ? QStringLiteral("1") : QStringLiteral("0"));
    m_changed = false;
    UpdateConfigurationTabButtons();
    return true;
}
