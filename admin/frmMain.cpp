// Still over the size the layout aims at: the Employees, Configuration and Defaults tabs live
// here until each moves into a class of its own, as the Reports tab did (ReportsTab).
#include "frmMain.h"

#include "ReaderPanel.h"

#include "AdminLogic.h"
#include "DateTime.h"
#include "ListHelpers.h"
#include "OpenDatabase.h"
#include "Passwords.h"
#include "PopUpHelp.h"
#include "ReportsTab.h"
#include "Settings.h"
#include "SimulatedReaderMark.h"
#include "VMessage.h"
#include "frmAddEditUser.h"
#include "frmAddPersonalField.h"
#include "frmDeleteRename.h"
#include "frmEmployeeDigits.h"
#include "frmPassword.h"
#include "frmSchedule.h"

#include "frmEnrollUser.h"
#include "frmMagswipe.h"
#include "frmManual.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#ifndef ZEL_VERSION
#define ZEL_VERSION "0"
#endif

namespace {
const QString kApp = QStringLiteral("Zelmadm");
const QString kSaveTitle = QStringLiteral("Save Changes");

template <typename W> W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

QLineEdit* lockedBox(QWidget* parent, const QString& name)
{
    auto* box = named(new QLineEdit(parent), name);
    box->setReadOnly(true);
    return box;
}

QGroupBox* frame(const QString& title, QWidget* parent, const QString& name)
{
    return named(new QGroupBox(title, parent), name);
}

QScrollBar* bar(Qt::Orientation o, int lo, int hi, QWidget* parent, const QString& name)
{
    auto* b = named(new QScrollBar(o, parent), name);
    b->setRange(lo, hi);
    b->setPageStep(1);
    if (o == Qt::Horizontal) {
        b->setMinimumWidth(160);
    } else {
        // Pressing the upper arrow counts upwards.
        b->setInvertedAppearance(true);
        b->setInvertedControls(true);
        b->setFixedHeight(34);
    }
    return b;
}

QLineEdit* numberBox(QWidget* parent, const QString& name)
{
    auto* b = lockedBox(parent, name);
    b->setFixedWidth(44);
    b->setAlignment(Qt::AlignRight);
    return b;
}

// The splash window shown while the main window fills its tabs.
class frmSplash : public QFrame
{
public:
    explicit frmSplash(QWidget* over) : QFrame(over, Qt::SplashScreen | Qt::FramelessWindowHint)
    {
        setObjectName(QStringLiteral("frmSplash"));
        setFrameStyle(QFrame::Box | QFrame::Raised);
        auto* title = new QLabel(QStringLiteral("Norvane Zelmora"), this);
        QFont f = title->font();
        f.setPointSize(20);
        f.setItalic(true);
        f.setBold(true);
        title->setFont(f);
        auto* version = new QLabel(QStringLiteral("Version ") + QStringLiteral(ZEL_VERSION), this);
        auto* lay = new QVBoxLayout(this);
        lay->setContentsMargins(30, 20, 30, 20);
        lay->addWidget(title, 0, Qt::AlignHCenter);
        lay->addWidget(version, 0, Qt::AlignHCenter);
        adjustSize();
        const QRect g = over->frameGeometry();
        move(g.left() + (g.width() - width()) / 2, g.top() + (g.height() - height()) / 2);
    }
};
} // namespace

frmMain::frmMain(std::unique_ptr<Database> db, QWidget* parent)
    : QMainWindow(parent), m_db(std::move(db))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Zelmora Administration"));

    auto* central = named(new QWidget(this), QStringLiteral("centralWidget"));
    setCentralWidget(central);
    if (QLabel* mark = createSimulatedReaderMark(this))
        statusBar()->addPermanentWidget(mark, 1);
    fraMain = named(new QFrame(central), QStringLiteral("fraMain"));
    tabMain = named(new QTabWidget(fraMain), QStringLiteral("tabMain"));
    m_reportsTab = new ReportsTab;
    tabMain->addTab(m_reportsTab, QStringLiteral("Reports"));
    tabMain->addTab(buildEmployeesTab(), QStringLiteral("Employees"));
    tabMain->addTab(buildConfigurationTab(), QStringLiteral("Configuration"));
    tabMain->addTab(buildDefaultsTab(), QStringLiteral("New Emp. Defaults"));
    auto* lay = new QVBoxLayout(fraMain);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(tabMain);
    fraMain->adjustSize();

    buildMenus();

    m_help = new PopUpHelp(this);
    m_help->setEnabledCheck([this] { return chkHelp->isChecked(); });
    connectHints();

    connect(tabMain, &QTabWidget::currentChanged, this, &frmMain::TabSwitch);
    setMinimumSize(fraMain->sizeHint() + QSize(0, menuBar()->sizeHint().height()));
}

frmMain::~frmMain()
{
    // The sets refer to the database, so they go first.
    dsUsersInfo.reset();
    dsPersonalInfo.reset();
    m_reportsTab->close();
    dsDefault.reset();
}

void frmMain::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuNew = named(file->addAction(QStringLiteral("&New")), QStringLiteral("mnuNew"));
    mnuOpen = named(file->addAction(QStringLiteral("&Open")), QStringLiteral("mnuOpen"));
    file->addSeparator();
    mnuExit = named(file->addAction(QStringLiteral("&Exit")), QStringLiteral("mnuExit"));
    QMenu* admin = menuBar()->addMenu(QStringLiteral("&Administration"));
    admin->setObjectName(QStringLiteral("mnuAdministration"));
    mnuManual = named(admin->addAction(QStringLiteral("&Manual Clock In/Out")),
                      QStringLiteral("mnuManual"));
    mnuScheduling =
        named(admin->addAction(QStringLiteral("&Scheduling")), QStringLiteral("mnuScheduling"));
    mnuMagswipe = named(admin->addAction(QStringLiteral("&Download from Magswipe")),
                        QStringLiteral("mnuMagswipe"));

    connect(mnuNew, &QAction::triggered, this, &frmMain::NewDatabase);
    connect(mnuOpen, &QAction::triggered, this, &frmMain::OpenOtherDatabase);
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
    connect(mnuManual, &QAction::triggered, this, &frmMain::OpenManual);
    connect(mnuScheduling, &QAction::triggered, this, &frmMain::OpenScheduling);
    connect(mnuMagswipe, &QAction::triggered, this, &frmMain::OpenMagswipe);
}

QWidget* frmMain::buildEmployeesTab()
{
    auto* page = named(new QWidget, QStringLiteral("tabEmployees"));
    fraEmployeeInformation = frame(QStringLiteral(" Employee Information "), page,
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
    // Display only: the boxes show the employee and hand the focus back to the list.
    for (QCheckBox* c : {chkClocksOut, chkRestrictToSchedule}) {
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
        c->setFocusPolicy(Qt::NoFocus);
    }

    fraAddress = frame(QStringLiteral("Address"), f, QStringLiteral("fraAddress"));
    txtStreet = lockedBox(fraAddress, QStringLiteral("txtStreet"));
    txtCity = lockedBox(fraAddress, QStringLiteral("txtCity"));
    txtState = lockedBox(fraAddress, QStringLiteral("txtState"));
    txtZip = lockedBox(fraAddress, QStringLiteral("txtZip"));
    auto* la = new QGridLayout(fraAddress);
    la->addWidget(new QLabel(QStringLiteral("Street:")), 0, 0);
    la->addWidget(txtStreet, 0, 1, 1, 3);
    la->addWidget(new QLabel(QStringLiteral("City:")), 1, 0);
    la->addWidget(txtCity, 1, 1, 1, 3);
    la->addWidget(new QLabel(QStringLiteral("State:")), 2, 0);
    la->addWidget(txtState, 2, 1);
    la->addWidget(new QLabel(QStringLiteral("Zip:")), 2, 2);
    la->addWidget(txtZip, 2, 3);

    fraPhone = frame(QStringLiteral("Phone"), f, QStringLiteral("fraPhone"));
    txtPhone1 = lockedBox(fraPhone, QStringLiteral("txtPhone1"));
    txtPhone2 = lockedBox(fraPhone, QStringLiteral("txtPhone2"));
    auto* lp = new QGridLayout(fraPhone);
    lp->addWidget(new QLabel(QStringLiteral("Phone 1:")), 0, 0);
    lp->addWidget(txtPhone1, 0, 1);
    lp->addWidget(new QLabel(QStringLiteral("Phone 2:")), 1, 0);
    lp->addWidget(txtPhone2, 1, 1);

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
    top->addLayout(names, 3);
    top->addLayout(details, 3);
    top->addLayout(right, 3);
    auto* fl = new QVBoxLayout(f);
    fl->addLayout(top, 1);
    fl->addWidget(fraPersonalInfo);

    cmdAddUser =
        named(new QPushButton(QStringLiteral("&Add Emp."), page), QStringLiteral("cmdAddUser"));
    cmdEditUser =
        named(new QPushButton(QStringLiteral("&Edit Emp."), page), QStringLiteral("cmdEditUser"));
    cmdDeleteUser = named(new QPushButton(QStringLiteral("&Delete Emp."), page),
                          QStringLiteral("cmdDeleteUser"));
    cmdEnrollUser =
        named(new QPushButton(QStringLiteral("E&nroll"), page), QStringLiteral("cmdEnrollUser"));
    cmdManualEntry =
        named(new QPushButton(QStringLiteral("&Manual"), page), QStringLiteral("cmdManualEntry"));
    cmdScheduling = named(new QPushButton(QStringLiteral("&Scheduling"), page),
                          QStringLiteral("cmdScheduling"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b :
         {cmdAddUser, cmdEditUser, cmdDeleteUser, cmdEnrollUser, cmdManualEntry, cmdScheduling})
        buttons->addWidget(b);
    auto* lay = new QVBoxLayout(page);
    lay->addWidget(f, 1);
    lay->addLayout(buttons);

    connect(txtSearchFor, &QLineEdit::textEdited, this, [this](const QString& text) {
        // An empty search text begins every name, so the first one is selected.
        bSelectListItem(lstUserNames, text, false);
    });
    connect(lstUserNames, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            ShowEmployee();
    });
    connect(lstUserNames, &QListWidget::itemDoubleClicked, this, [this] { EditEmployee(); });
    connect(lstPersonalInfo, &QListWidget::currentRowChanged, this,
            &frmMain::lstPersonalInfo_Click);
    connect(lstPersonalInfo, &QListWidget::itemDoubleClicked, this,
            [this] { OpenPersonalFieldDialog(QStringLiteral("Edit")); });
    connect(cmdAddUser, &QPushButton::clicked, this, &frmMain::AddEmployee);
    connect(cmdEditUser, &QPushButton::clicked, this, &frmMain::EditEmployee);
    connect(cmdDeleteUser, &QPushButton::clicked, this, &frmMain::DeleteEmployee);
    connect(cmdEnrollUser, &QPushButton::clicked, this, &frmMain::EnrollEmployee);
    connect(cmdManualEntry, &QPushButton::clicked, this, &frmMain::OpenManual);
    connect(cmdScheduling, &QPushButton::clicked, this, &frmMain::OpenScheduling);
    connect(cmdAddPersonalInfoField, &QPushButton::clicked, this,
            [this] { OpenPersonalFieldDialog(QStringLiteral("Add")); });
    connect(cmdEditPersonalInfoField, &QPushButton::clicked, this,
            [this] { OpenPersonalFieldDialog(QStringLiteral("Edit")); });
    connect(cmdDeletePersonalInfoField, &QPushButton::clicked, this, &frmMain::DeletePersonalField);
    return page;
}

QWidget* frmMain::buildConfigurationTab()
{
    auto* page = named(new QWidget, QStringLiteral("tabConfiguration"));

    fraFingerprint =
        frame(QStringLiteral("Fingerprint Verification"), page, QStringLiteral("fraFingerprint"));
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
    int r = 0;
    for (const auto& [label, sb, box] : fingerRows) {
        lf->addWidget(new QLabel(label), r, 0);
        lf->addWidget(box, r, 1);
        lf->addWidget(sb, r++, 2);
    }
    lf->addWidget(chkDisplayFinger, r, 0, 1, 3);

    fraAdminPassword =
        frame(QStringLiteral("Administrator Password"), page, QStringLiteral("fraAdminPassword"));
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
        e->setEchoMode(QLineEdit::Password);
    auto* lpw = new QGridLayout(fp);
    lpw->addWidget(optNoPassword, 0, 0, 1, 2);
    lpw->addWidget(optPassword, 1, 0, 1, 2);
    lpw->addWidget(lblPassword, 2, 0);
    lpw->addWidget(txtPassword, 2, 1);
    lpw->addWidget(lblConfirm, 3, 0);
    lpw->addWidget(txtConfirm, 3, 1);
    lpw->setRowStretch(4, 1);

    fraEmployeeConfig =
        frame(QStringLiteral("Employee Configuration"), page, QStringLiteral("fraEmployeeConfig"));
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

    chkHelp =
        named(new QCheckBox(QStringLiteral("Show Pop Up Help"), page), QStringLiteral("chkHelp"));
    cmdDefault =
        named(new QPushButton(QStringLiteral("Default"), page), QStringLiteral("cmdDefault"));
    cmdCancel = named(new QPushButton(QStringLiteral("Cancel"), page), QStringLiteral("cmdCancel"));
    cmdSave = named(new QPushButton(QStringLiteral("Save"), page), QStringLiteral("cmdSave"));

    auto* upper = new QHBoxLayout;
    upper->addWidget(fraFingerprint, 3);
    upper->addWidget(fraAdminPassword, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkHelp);
    buttons->addStretch();
    buttons->addWidget(cmdDefault);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdSave);
    auto* lay = new QVBoxLayout(page);
    lay->addLayout(upper);
    lay->addWidget(fraEmployeeConfig);
    lay->addStretch();
    lay->addLayout(buttons);

    for (QScrollBar* sb :
         {hsbVerification, hsbFalseFinger, hsbHighSecurity, hsbTimeout, hsbValidationAttempts,
          hsbEnrollmentScans, vsbEmployeeDigits, vsbRoundTimes, vsbHoursForLunch, vsbTardyMinutes})
        connect(sb, &QScrollBar::valueChanged, this, [this, sb] { configScrollChanged(sb); });
    connect(vsbRoundExample, &QScrollBar::valueChanged, this, [this](int m) {
        lblRoundEx1->setText(QStringLiteral("11:") +
                             QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
        lblRoundEx2->setText(sRoundExample(m, vsbRoundTimes->value()));
    });
    connect(chkDisplayFinger, &QCheckBox::clicked, this, &frmMain::MarkConfigChanged);
    connect(chkHelp, &QCheckBox::clicked, this, &frmMain::MarkConfigChanged);
    connect(optNoPassword, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        for (QWidget* w : {static_cast<QWidget*>(lblPassword), static_cast<QWidget*>(txtPassword),
                           static_cast<QWidget*>(lblConfirm), static_cast<QWidget*>(txtConfirm)})
            w->setEnabled(false);
        MarkConfigChanged();
    });
    connect(optPassword, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        lblPassword->setEnabled(true);
        txtPassword->setEnabled(true);
        MarkConfigChanged();
    });
    connect(optPassword, &QRadioButton::clicked, this, [this] {
        // Choosing the option by hand starts a new password (the empty text included).
        bAdminPasswordChanged = true;
        lblConfirm->setEnabled(true);
        txtConfirm->setEnabled(true);
        MarkConfigChanged();
        if (isVisible())
            txtPassword->setFocus();
    });
    connect(txtPassword, &QLineEdit::textEdited, this, [this] {
        bAdminPasswordChanged = true;
        lblConfirm->setEnabled(true);
        txtConfirm->setEnabled(true);
        MarkConfigChanged();
    });
    connect(txtConfirm, &QLineEdit::textEdited, this, &frmMain::MarkConfigChanged);
    connect(cmdDefault, &QPushButton::clicked, this,
            [this] { SetConfigControls(ConfigValues::defaultButton()); });
    connect(cmdCancel, &QPushButton::clicked, this, &frmMain::UpdateConfigurationTab);
    connect(cmdSave, &QPushButton::clicked, this, [this] {
        SaveConfiguration();
        UpdateConfigurationTabButtons();
    });
    return page;
}

QWidget* frmMain::buildDefaultsTab()
{
    auto* page = named(new QWidget, QStringLiteral("tabDefaults"));
    fraVerificationType =
        frame(QStringLiteral("Verification Type"), page, QStringLiteral("fraVerificationType"));
    optDefPassword[0] = named(new QRadioButton(QStringLiteral(" Password"), fraVerificationType),
                              QStringLiteral("optDefPassword_0"));
    optDefPassword[1] = named(new QRadioButton(QStringLiteral(" Fingerprint"), fraVerificationType),
                              QStringLiteral("optDefPassword_1"));
    cboFinger = named(new QComboBox(fraVerificationType), QStringLiteral("cboFinger"));
    auto* lv = new QGridLayout(fraVerificationType);
    lv->addWidget(optDefPassword[0], 0, 0);
    lv->addWidget(optDefPassword[1], 1, 0);
    lv->addWidget(new QLabel(QStringLiteral("Default Finger To Enroll")), 2, 0);
    lv->addWidget(cboFinger, 3, 0);

    fraSchedules =
        frame(QStringLiteral("Employees Schedules"), page, QStringLiteral("fraSchedules"));
    cboWeek1 = named(new QComboBox(fraSchedules), QStringLiteral("cboWeek1"));
    cboWeek2 = named(new QComboBox(fraSchedules), QStringLiteral("cboWeek2"));
    auto* ls = new QGridLayout(fraSchedules);
    ls->addWidget(new QLabel(QStringLiteral("First Week")), 0, 0);
    ls->addWidget(cboWeek1, 0, 1);
    ls->addWidget(new QLabel(QStringLiteral("Second Week")), 1, 0);
    ls->addWidget(cboWeek2, 1, 1);

    fraRestrict = frame(QStringLiteral("Restrict Employees To Schedules"), page,
                        QStringLiteral("fraRestrict"));
    chkRestrict = named(new QCheckBox(QStringLiteral("Restrict To Schedule"), fraRestrict),
                        QStringLiteral("chkRestrict"));
    txtRestrictMin = named(new QLineEdit(fraRestrict), QStringLiteral("txtRestrictMin"));
    auto* lr = new QGridLayout(fraRestrict);
    lr->addWidget(chkRestrict, 0, 0, 1, 3);
    lr->addWidget(new QLabel(QStringLiteral("Restrict Clocking In To")), 1, 0);
    lr->addWidget(txtRestrictMin, 1, 1);
    lr->addWidget(new QLabel(QStringLiteral("minutes")), 1, 2);

    fraLunch = frame(QStringLiteral("Lunch"), page, QStringLiteral("fraLunch"));
    chkLunchOut =
        named(new QCheckBox(QStringLiteral(" Automatically Subtract Lunch Time"), fraLunch),
              QStringLiteral("chkLunchOut"));
    txtLunchOut = named(new QLineEdit(fraLunch), QStringLiteral("txtLunchOut"));
    auto* ll = new QGridLayout(fraLunch);
    ll->addWidget(chkLunchOut, 0, 0, 1, 3);
    ll->addWidget(new QLabel(QStringLiteral("Lunch Duration")), 1, 0);
    ll->addWidget(txtLunchOut, 1, 1);
    ll->addWidget(new QLabel(QStringLiteral("Minutes")), 1, 2);

    for (QLineEdit* box : {txtRestrictMin, txtLunchOut}) {
        box->setMaxLength(3);
        box->setFixedWidth(50);
        // Pasted text obeys the same rule as typed keys.
        box->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), box));
        box->installEventFilter(this);
    }

    cmdDefaultCancel =
        named(new QPushButton(QStringLiteral("Cancel"), page), QStringLiteral("cmdDefaultCancel"));
    cmdDefaultSave =
        named(new QPushButton(QStringLiteral("Save"), page), QStringLiteral("cmdDefaultSave"));

    auto* grid = new QGridLayout;
    grid->addWidget(fraVerificationType, 0, 0);
    grid->addWidget(fraSchedules, 0, 1);
    grid->addWidget(fraRestrict, 1, 0);
    grid->addWidget(fraLunch, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdDefaultCancel);
    buttons->addWidget(cmdDefaultSave);
    auto* lay = new QVBoxLayout(page);
    lay->addLayout(grid);
    lay->addStretch();
    lay->addLayout(buttons);

    for (int i = 0; i < 2; ++i)
        connect(optDefPassword[i], &QRadioButton::clicked, this, [this] {
            const bool finger = optDefPassword[1]->isChecked();
            cboFinger->setEnabled(finger);
            MarkDefaultsChanged();
            if (finger)
                cboFinger->setFocus();
        });
    for (QComboBox* c : {cboFinger, cboWeek1, cboWeek2})
        connect(c, &QComboBox::activated, this, &frmMain::MarkDefaultsChanged);
    connect(chkLunchOut, &QCheckBox::clicked, this,
            [this] { DefaultCheckClicked(chkLunchOut, txtLunchOut); });
    connect(chkRestrict, &QCheckBox::clicked, this,
            [this] { DefaultCheckClicked(chkRestrict, txtRestrictMin); });
    connect(cmdDefaultSave, &QPushButton::clicked, this, [this] {
        bDefaultsChanged = false;
        // A refused write keeps the change mark so that Save can be pressed again.
        if (!SaveDefaults())
            bDefaultsChanged = true;
        UpdateDefaultsTabButtons();
    });
    connect(cmdDefaultCancel, &QPushButton::clicked, this, [this] {
        bDefaultsChanged = false;
        UpdateDefaultsTab();
    });
    return page;
}

void frmMain::connectHints()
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
        {cmdSave, QStringLiteral("Save Configuration Settings"), QStringLiteral("TOPLEFT")},
        {cmdCancel, QStringLiteral("Cancel Changes Made"), QStringLiteral("TOPLEFT")},
        {cmdDefault, QStringLiteral("Use Default Settings"), QStringLiteral("TOPLEFT")},
        {chkLunchOut, QStringLiteral("Employees don't manually clock out for lunch"),
         QStringLiteral("Bottomleft")},
        {chkRestrict, QStringLiteral("Employees can't clock in outside of schedule"),
         QStringLiteral("BottomRight")},
        {optDefPassword[0], QStringLiteral("Verify Using Password"), QStringLiteral("bottomright")},
        {optDefPassword[1], QStringLiteral("Verify Using Finger Print"),
         QStringLiteral("bottomright")},
    };
    for (const auto& [w, text, pos] : hints)
        m_help->addHint(w, text, pos);
    const QList<QWidget*> enders = {centralWidget(),
                                    fraMain,
                                    tabMain,
                                    fraEmployeeInformation,
                                    fraAddress,
                                    fraPhone,
                                    fraPersonalInfo,
                                    fraFingerprint,
                                    fraAdminPassword,
                                    fraEmployeeConfig,
                                    fraVerificationType,
                                    fraLunch,
                                    fraRestrict,
                                    txtUserId,
                                    txtVerifyUsing,
                                    txtPrimaryFinger,
                                    txtSchWk1,
                                    txtSchWk2,
                                    lblMinutes};
    for (QWidget* w : enders)
        m_help->addEnder(w);
    // The employee tab's buttons end the hint before they do their work.
    for (QPushButton* b :
         {cmdAddUser, cmdEditUser, cmdDeleteUser, cmdEnrollUser, cmdManualEntry, cmdScheduling,
          cmdAddPersonalInfoField, cmdEditPersonalInfoField, cmdDeletePersonalInfoField})
        connect(b, &QPushButton::pressed, this, [this] { ShowPopUpHelp(QString()); });
}

bool frmMain::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && (watched == txtLunchOut || watched == txtRestrictMin)) {
        auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        const bool backspace = k->key() == Qt::Key_Backspace;
        const bool typed = backspace || (!t.isEmpty() && t.at(0).isPrint());
        if (!typed)
            return false; // navigation keys keep working
        MarkDefaultsChanged();
        const bool digit = t.size() == 1 && t.at(0) >= u'0' && t.at(0) <= u'9';
        return !(digit || backspace);
    }
    return QMainWindow::eventFilter(watched, e);
}

void frmMain::ShowPopUpHelp(const QString& text, const QString& position)
{
    m_help->show(text, position);
}

void frmMain::restoreWindowPlace()
{
    const int state = Settings::read(kApp, QStringLiteral("Window Position"),
                                     QStringLiteral("State"), QStringLiteral("0"))
                          .toInt();
    if (state == 2) {
        setWindowState(Qt::WindowMaximized);
        return;
    }
    if (state == 1) {
        setWindowState(Qt::WindowMinimized);
        return;
    }
    auto number = [](const QString& key, double def) {
        bool ok = false;
        const double v = Settings::read(kApp, QStringLiteral("Window Position"), key).toDouble(&ok);
        return ok ? v : def;
    };
    const int h = twipsToPixels(number(QStringLiteral("Height"), 6200));
    const int w = twipsToPixels(number(QStringLiteral("Width"), 8490));
    resize(qMax(w, minimumWidth()), qMax(h, minimumHeight()));
    QRect screenRect(0, 0, 1024, 768);
    if (QScreen* s = QGuiApplication::primaryScreen())
        screenRect = s->availableGeometry();
    const double defTop = pixelsToTwips(screenRect.top() + (screenRect.height() - height()) / 2);
    const double defLeft = pixelsToTwips(screenRect.left() + (screenRect.width() - width()) / 2);
    move(twipsToPixels(number(QStringLiteral("Left"), defLeft)),
         twipsToPixels(number(QStringLiteral("Top"), defTop)));
}

void frmMain::saveWindowPlace()
{
    const QString section = QStringLiteral("Window Position");
    const int state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    Settings::write(kApp, QStringLiteral("General"), QStringLiteral("FileName"), m_db->location());
    Settings::write(kApp, section, QStringLiteral("State"), QString::number(state));
    if (state == 0) {
        const QRect g = geometry();
        Settings::write(kApp, section, QStringLiteral("Left"),
                        QString::number(pixelsToTwips(g.left())));
        Settings::write(kApp, section, QStringLiteral("Top"),
                        QString::number(pixelsToTwips(g.top())));
        Settings::write(kApp, section, QStringLiteral("Height"),
                        QString::number(pixelsToTwips(g.height())));
        Settings::write(kApp, section, QStringLiteral("Width"),
                        QString::number(pixelsToTwips(g.width())));
    }
    Settings::write(kApp, QStringLiteral("TAB SELECTED"), QStringLiteral("Tab"),
                    QString::number(tabMain->currentIndex()));
}

void frmMain::closeEvent(QCloseEvent* e)
{
    ShowPopUpHelp(QString());
    saveWindowPlace();
    e->accept();
}

void frmMain::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    QWidget* c = centralWidget();
    fraMain->resize(fraMain->sizeHint()
                        .expandedTo(QSize(c->width() - 8, c->height() - 8))
                        .boundedTo(c->size()));
    CenterFrame(fraMain, c);
    // The frame sits a little above the centre (100 units up), never above the top.
    fraMain->move(fraMain->x(), qMax(0, fraMain->y() - twipsToPixels(100)));
}

void frmMain::FormLoad()
{
    m_loading = true;
    chkHelp->setChecked(Settings::read(kApp, QStringLiteral("Config"), QStringLiteral("Show Help"),
                                       QStringLiteral("1")) == QLatin1String("1"));
    restoreWindowPlace();
    show();
    frmSplash splash(this);
    splash.show();
    QApplication::processEvents();

    QString why;
    if (!bEnsureConfigRow(*m_db, &why))
        nShowMessage(QStringLiteral("The configuration could not be created.\n\n") + why,
                     QStringLiteral("Error"), kInform, this);

    // Setting a bar's value before its range would clip it; the ranges come with the bars.
    vsbRoundExample->setValue(23);
    lblRoundEx1->setText(QStringLiteral("11:23"));

    UpdateRecordsets();
    UpdateForm();
    const int tab = Settings::read(kApp, QStringLiteral("TAB SELECTED"), QStringLiteral("Tab"),
                                   QStringLiteral("0"))
                        .toInt();
    if (tab >= 0 && tab < tabMain->count() && tab != tabMain->currentIndex())
        tabMain->setCurrentIndex(tab); // runs the tab switch
    else
        TabSwitch(tabMain->currentIndex());
    bAdminPasswordChanged = false;
    bDefaultsChanged = false;
    bConfigChanged = false;
    UpdateConfigurationTabButtons();
    UpdateDefaultsTabButtons();
    splash.close();
    m_loading = false;
}

void frmMain::UpdateRecordsets()
{
    dsUsersInfo = m_db->openSet(QStringLiteral("SELECT * FROM UserInfo ORDER BY Name ASC"), {},
                                QStringLiteral("UserInfo"), QStringLiteral("UserId"));
    dsPersonalInfo =
        m_db->openSet(QStringLiteral("SELECT * FROM CustomPersonalFields ORDER BY Description ASC"),
                      {}, QStringLiteral("CustomPersonalFields"), QStringLiteral("PersonalInfoId"));
    const bool reports = m_reportsTab->open(*m_db);
    if (!dsUsersInfo || !dsPersonalInfo || !reports)
        nShowMessage(QStringLiteral("The database could not be read.\n\n") + m_db->lastErrorText(),
                     QStringLiteral("Error"), kInform, this);
}

void frmMain::UpdateForm()
{
    UpdateTab();
}

void frmMain::UpdateTab()
{
    switch (tabMain->currentIndex()) {
    case kReportsTab:
        m_reportsTab->load();
        break;
    case kEmployeesTab:
        UpdateEmployeeTab();
        break;
    case kConfigurationTab:
        UpdateConfigurationTab();
        break;
    case kDefaultsTab:
        UpdateDefaultsTab();
        break;
    default:
        break;
    }
}

void frmMain::TabSwitch(int index)
{
    if (index == kDefaultsTab)
        bDefaultsChanged = false;
    if (bConfigChanged) {
        if (nShowMessage(
                QStringLiteral("Do you want to save the changes made to the Configuration Tab?"),
                kSaveTitle, kYesNo, this) == kAnswerFirst)
            SaveConfiguration();
        bConfigChanged = false;
    }
    if (bDefaultsChanged) {
        if (nShowMessage(
                QStringLiteral("Do you want to save the changes made to the Defaults Tab?"),
                kSaveTitle, kYesNo, this) == kAnswerFirst)
            SaveDefaults();
        bDefaultsChanged = false;
    }
    UpdateTab();
}

// ---- Employees tab --------------------------------------------------------------------------

void frmMain::UpdateEmployeeTab()
{
    const int oldUser = lstUserNames->currentRow();
    const int oldField = lstPersonalInfo->currentRow();
    {
        const QSignalBlocker b1(lstUserNames);
        const QSignalBlocker b2(lstPersonalInfo);
        lstUserNames->clear();
        lstPersonalInfo->clear();
        if (dsUsersInfo) {
            dsUsersInfo->requery();
            FillListFromColumn(*dsUsersInfo, QStringLiteral("Name"), lstUserNames);
        }
        if (dsPersonalInfo) {
            dsPersonalInfo->requery();
            FillListFromColumn(*dsPersonalInfo, QStringLiteral("Description"), lstPersonalInfo);
        }
        lstUserNames->setCurrentRow(-1);
        lstPersonalInfo->setCurrentRow(-1);
        if (oldField >= 0 && lstPersonalInfo->count() > 0) {
            const int j = lstPersonalInfo->count() < oldField + 1 ? oldField - 1 : oldField;
            lstPersonalInfo->setCurrentRow(j);
            if (dsPersonalInfo)
                dsPersonalInfo->setPosition(j);
        }
    }
    const int n = lstUserNames->count();
    if (oldUser >= 0 && n > 0)
        lstUserNames->setCurrentRow(n < oldUser + 1 ? oldUser - 1 : oldUser);
    else if (oldUser < 0 && n > 1)
        lstUserNames->setCurrentRow(0);

    if (lstUserNames->currentRow() < 0) {
        for (QLineEdit* box :
             {txtUserId, txtLunchDuration, txtVerifyUsing, txtPrimaryFinger, txtSchWk1, txtSchWk2,
              txtStreet, txtCity, txtState, txtZip, txtPhone1, txtPhone2, txtData})
            box->clear();
        chkClocksOut->setChecked(false);
        chkRestrictToSchedule->setChecked(false);
    }
    UpdateEmployeeTabButtons();
}

void frmMain::UpdateEmployeeTabButtons()
{
    const bool any = lstUserNames->count() > 0;
    const bool selected = lstUserNames->currentRow() >= 0;
    cmdAddUser->setEnabled(true);
    cmdAddPersonalInfoField->setEnabled(true);
    cmdEditUser->setEnabled(any && selected);
    cmdDeleteUser->setEnabled(any && selected);
    cmdEnrollUser->setEnabled(any && selected &&
                              txtVerifyUsing->text() == QLatin1String("FingerPrint"));
    cmdManualEntry->setEnabled(any);
    mnuManual->setEnabled(any);
    const bool field = lstPersonalInfo->currentRow() >= 0;
    cmdEditPersonalInfoField->setEnabled(field);
    cmdDeletePersonalInfoField->setEnabled(field);
}

namespace {
QString templateName(Database& db, const QVariant& id)
{
    if (id.isNull() || id.toInt() == 0)
        return {};
    return db
        .scalar(QStringLiteral("SELECT TempName FROM ScheduleTemplate WHERE SchedTempId = ?"),
                {id.toInt()})
        .toString();
}
} // namespace

void frmMain::ShowEmployee()
{
    const int row = lstUserNames->currentRow();
    if (!dsUsersInfo || !dsUsersInfo->setPosition(row))
        return;
    RecordSet& u = *dsUsersInfo;
    txtUserId->setText(u.text(QStringLiteral("UserId")));
    const QVariant lunchOut = u.field(QStringLiteral("LunchPunchOut"));
    if (!lunchOut.isNull() && !lunchOut.toBool()) {
        chkClocksOut->setChecked(true);
        txtLunchDuration->setText(u.text(QStringLiteral("LunchDuration")));
    } else {
        chkClocksOut->setChecked(false);
        txtLunchDuration->clear();
    }
    const QVariant finger = u.field(QStringLiteral("UseFingerprint"));
    if (!finger.isNull() && !finger.toBool()) {
        txtVerifyUsing->setText(QStringLiteral("Password"));
        txtPrimaryFinger->clear();
        lblPrimaryFinger->setEnabled(false);
    } else {
        txtVerifyUsing->setText(QStringLiteral("FingerPrint"));
        const QVariant tid = u.field(QStringLiteral("TemplateId"));
        txtPrimaryFinger->setText(
            tid.isNull()
                ? QString()
                : m_db->scalar(QStringLiteral("SELECT f.Description FROM Template t "
                                              "JOIN FingerType f ON f.FingerId = t.FingerId "
                                              "WHERE t.TemplateId = ?"),
                               {tid.toInt()})
                      .toString());
        lblPrimaryFinger->setEnabled(true);
    }
    txtSchWk1->setText(templateName(*m_db, u.field(QStringLiteral("SchTempIdWeek1"))));
    txtSchWk2->setText(templateName(*m_db, u.field(QStringLiteral("SchTempIdWeek2"))));
    chkRestrictToSchedule->setChecked(u.field(QStringLiteral("RestrictToSchedule")).toBool());
    txtStreet->setText(u.text(QStringLiteral("Street")));
    txtCity->setText(u.text(QStringLiteral("City")));
    txtState->setText(u.text(QStringLiteral("State")));
    txtZip->setText(u.text(QStringLiteral("Zip")));
    txtPhone1->setText(u.text(QStringLiteral("Phone1")));
    txtPhone2->setText(u.text(QStringLiteral("Phone2")));
    ShowPersonalValue();
    UpdateEmployeeTabButtons();
}

void frmMain::ShowPersonalValue()
{
    txtData->clear();
    const int row = lstPersonalInfo->currentRow();
    if (row < 0 || !dsPersonalInfo || lstUserNames->currentRow() < 0)
        return;
    txtData->setText(m_db->scalar(QStringLiteral("SELECT Data FROM CustomPersonalData "
                                                 "WHERE UserId = ? AND PersonalInfoId = ?"),
                                  {txtUserId->text(),
                                   dsPersonalInfo->value(row, QStringLiteral("PersonalInfoId"))})
                         .toString());
}

void frmMain::lstPersonalInfo_Click()
{
    if (dsPersonalInfo && lstPersonalInfo->currentRow() >= 0)
        dsPersonalInfo->setPosition(lstPersonalInfo->currentRow());
    ShowPersonalValue();
    UpdateEmployeeTabButtons();
}

void frmMain::AddEmployee()
{
    if (!dsUsersInfo)
        return;
    frmAddEditUser dlg(*m_db, *dsUsersInfo, this);
    follow(dlg);
    dlg.sMode = QStringLiteral("Add");
    dlg.LoadForm();
    dlg.exec();
}

void frmMain::EditEmployee()
{
    if (!dsUsersInfo || lstUserNames->currentRow() < 0 ||
        !dsUsersInfo->setPosition(lstUserNames->currentRow()))
        return;
    frmAddEditUser dlg(*m_db, *dsUsersInfo, this);
    follow(dlg);
    dlg.sMode = QStringLiteral("Edit");
    dlg.LoadForm();
    dlg.FillFromEmployee();
    dlg.exec();
}

void frmMain::follow(frmAddEditUser& dlg)
{
    connect(&dlg, &frmAddEditUser::employeeSaved, this,
            [this](const QString& userId, const QString& name, bool added) {
                if (added)
                    txtUserId->setText(userId);
                UpdateForm();
                bSelectListItem(lstUserNames, name, true);
            });
    connect(&dlg, &frmAddEditUser::cancelled, this, [this] { lstUserNames->setFocus(); });
}

void frmMain::follow(frmAddPersonalField& dlg)
{
    connect(&dlg, &frmAddPersonalField::fieldSaved, this, [this](const QString& name) {
        UpdateForm();
        bSelectListItem(lstPersonalInfo, name, true);
    });
}

void frmMain::follow(frmEmployeeDigits& dlg)
{
    connect(&dlg, &frmEmployeeDigits::employeesChanged, this, &frmMain::UpdateForm);
}

void frmMain::DeleteEmployee()
{
    if (!dsUsersInfo || lstUserNames->currentRow() < 0 ||
        !dsUsersInfo->setPosition(lstUserNames->currentRow()))
        return;
    const QString name = dsUsersInfo->text(QStringLiteral("Name"));
    const QString id = dsUsersInfo->text(QStringLiteral("UserId"));
    if (nShowMessage(QStringLiteral("Are you sure you want to Delete ") + name + QChar(13) +
                         QStringLiteral(" (Employee ID ") + id + QStringLiteral(")?"),
                     QStringLiteral("Delete User"), kYesNo, this) != kAnswerFirst)
        return;
    const WriteResult r = deleteEmployee(*m_db, *dsUsersInfo);
    if (!r.ok)
        nShowMessage(sWriteRefusedMessage(QStringLiteral("Employee ") + id, r),
                     QStringLiteral("Error"), kInform, this);
    UpdateForm();
    if (lstUserNames->currentRow() >= 0 && cmdDeleteUser->isEnabled())
        cmdDeleteUser->setFocus();
}

void frmMain::EnrollEmployee()
{
    StartEnrollment(*m_db, txtUserId->text(), this);
    UpdateForm();
}

void frmMain::OpenPersonalFieldDialog(const QString& mode)
{
    if (!dsPersonalInfo)
        return;
    if (mode == QLatin1String("Edit") && lstPersonalInfo->currentRow() < 0)
        return;
    frmAddPersonalField dlg(*dsPersonalInfo, lstPersonalInfo->currentRow(), this);
    follow(dlg);
    dlg.sMode = mode;
    dlg.LoadForm();
    dlg.exec();
}

void frmMain::DeletePersonalField()
{
    const int row = lstPersonalInfo->currentRow();
    if (!dsPersonalInfo || row < 0 || !dsPersonalInfo->setPosition(row))
        return;
    const QString name = dsPersonalInfo->text(QStringLiteral("Description"));
    if (nShowMessage(QStringLiteral("Are you sure that you want to Delete '") + name +
                         QStringLiteral("'?"),
                     QStringLiteral("Confirm"), kYesNo, this) != kAnswerFirst)
        return;
    const WriteResult r = deletePersonalField(*m_db, *dsPersonalInfo);
    if (!r.ok)
        nShowMessage(
            sWriteRefusedMessage(QStringLiteral("The field '") + name + QLatin1Char('\''), r),
            QStringLiteral("Error"), kInform, this);
    txtData->clear();
    UpdateForm();
    if (cmdDeletePersonalInfoField->isEnabled())
        cmdDeletePersonalInfoField->setFocus();
}

// ---- Configuration tab ----------------------------------------------------------------------

void frmMain::MarkConfigChanged()
{
    bConfigChanged = true;
    UpdateConfigurationTabButtons();
}

void frmMain::UpdateConfigurationTabButtons()
{
    cmdCancel->setEnabled(bConfigChanged);
    cmdSave->setEnabled(bConfigChanged);
}

void frmMain::configScrollChanged(QScrollBar* sb)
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
        lblRoundEx2->setText(sRoundExample(vsbRoundExample->value(), sb->value()));
    } else if (sb == vsbHoursForLunch)
        txtHoursForLunch->setText(v);
    else if (sb == vsbTardyMinutes)
        txtTardyMinutes->setText(v);
    MarkConfigChanged();
}

void frmMain::SetScroll(QScrollBar* sb, const QVariant& v)
{
    // Null or below the range shows the lowest value, above it the highest.
    const int value = v.isNull() ? sb->minimum() : qBound(sb->minimum(), v.toInt(), sb->maximum());
    if (sb->value() == value)
        configScrollChanged(sb); // the box and example still show this value
    else
        sb->setValue(value);
}

void frmMain::SetConfigControls(const ConfigValues& v)
{
    SetScroll(hsbVerification, v.verificationThreshold);
    SetScroll(hsbFalseFinger, v.falseFingerThreshold);
    SetScroll(hsbHighSecurity, v.highSecurityThreshold);
    SetScroll(hsbTimeout, v.timeoutInterval);
    SetScroll(hsbValidationAttempts, v.validationAttempts);
    SetScroll(hsbEnrollmentScans, v.enrollmentScans);
    chkDisplayFinger->setChecked(v.displayBitmap);
    if (v.useAdminPassword)
        optPassword->setChecked(true);
    else
        optNoPassword->setChecked(true);
    SetScroll(vsbEmployeeDigits, v.userDigits);
    SetScroll(vsbRoundTimes, v.roundTimesTo);
    SetScroll(vsbHoursForLunch, v.hoursForLunch);
    SetScroll(vsbTardyMinutes, v.tardyMinutes);
    MarkConfigChanged();
}

void frmMain::UpdateConfigurationTab()
{
    QSqlQuery q;
    const bool haveRow =
        m_db->query(q,
                    QStringLiteral("SELECT VerificationThreshold, FalseFingerThreshold, "
                                   "HighSecurityThreshold, TimeoutInterval, ValidationAttempts, "
                                   "EnrollmentScans, DisplayBitmap, UseAdminPassword, UserDigits, "
                                   "RoundTimesTo, HoursForLunch, TardyMinutes FROM Config")) &&
        q.next();
    if (!haveRow) {
        q.finish();
        SetConfigControls(ConfigValues::defaultButton());
    } else {
        const QList<QScrollBar*> bars = {hsbVerification,       hsbFalseFinger,
                                         hsbHighSecurity,       hsbTimeout,
                                         hsbValidationAttempts, hsbEnrollmentScans};
        for (int i = 0; i < bars.size(); ++i)
            SetScroll(bars[i], q.value(i));
        chkDisplayFinger->setChecked(q.value(6).toBool());
        if (q.value(7).toBool())
            optPassword->setChecked(true);
        else
            optNoPassword->setChecked(true);
        SetScroll(vsbEmployeeDigits, q.value(8));
        SetScroll(vsbRoundTimes, q.value(9));
        SetScroll(vsbHoursForLunch, q.value(10));
        SetScroll(vsbTardyMinutes, q.value(11));
        q.finish();
        if (optNoPassword->isChecked()) {
            for (QWidget* w :
                 {static_cast<QWidget*>(lblPassword), static_cast<QWidget*>(txtPassword),
                  static_cast<QWidget*>(lblConfirm), static_cast<QWidget*>(txtConfirm)})
                w->setEnabled(false);
        } else {
            lblPassword->setEnabled(true);
            txtPassword->setEnabled(true);
            // Confirmation is asked for only once a new password is typed.
            lblConfirm->setEnabled(false);
            txtConfirm->setEnabled(false);
        }
    }
    txtPassword->clear();
    txtConfirm->clear();
    bAdminPasswordChanged = false;
    bConfigChanged = false;
    UpdateConfigurationTabButtons();
}

bool frmMain::SaveConfiguration()
{
    auto refusedWrite = [this](const QString& detail) {
        WriteResult r;
        r.ok = false;
        r.conflict = m_db->lastConflict();
        r.detail = detail;
        nShowMessage(sWriteRefusedMessage(QStringLiteral("The configuration"), r),
                     QStringLiteral("Error"), kInform, this);
        // The marks stay set so that Save can be pressed again.
        bConfigChanged = true;
        UpdateConfigurationTabButtons();
        return false;
    };
    const QVariant storedDigits = m_db->scalar(QStringLiteral("SELECT UserDigits FROM Config"));
    if (!storedDigits.isValid())
        return false; // no row: nothing is written, not even the help choice

    // What the tab shows now is what is written at the end, whatever the ID rewrite does meanwhile.
    const int verification = hsbVerification->value();
    const int falseFinger = hsbFalseFinger->value();
    const int highSecurity = hsbHighSecurity->value();
    const int timeout = hsbTimeout->value();
    const int attempts = hsbValidationAttempts->value();
    const int scans = hsbEnrollmentScans->value();
    const bool displayBitmap = chkDisplayFinger->isChecked();
    const int roundTo = vsbRoundTimes->value();
    const int hoursForLunch = vsbHoursForLunch->value();
    const int tardy = vsbTardyMinutes->value();
    const bool showHelp = chkHelp->isChecked();

    int affected = 0;
    if (optPassword->isChecked()) {
        if (bAdminPasswordChanged && txtConfirm->text() != txtPassword->text()) {
            nShowMessage(QStringLiteral("Password confirmation was not correct."),
                         QStringLiteral("Error"), kInform, this);
            txtConfirm->setFocus();
            txtConfirm->selectAll();
            return false;
        }
        const bool ok =
            bAdminPasswordChanged
                ? m_db->execute(
                      QStringLiteral("UPDATE Config SET UseAdminPassword = ?, AdminPassword = ?"),
                      {true, Passwords::hashAdmin(txtPassword->text())}, &affected)
                : m_db->execute(QStringLiteral("UPDATE Config SET UseAdminPassword = ?"), {true},
                                &affected);
        if (!ok)
            return refusedWrite(m_db->lastErrorText());
        bAdminPasswordChanged = false;
    } else {
        if (!m_db->execute(QStringLiteral("UPDATE Config SET UseAdminPassword = ?"), {false},
                           &affected))
            return refusedWrite(m_db->lastErrorText());
    }

    const int oldDigits = storedDigits.toInt();
    const int newDigits = vsbEmployeeDigits->value();
    if (newDigits != oldDigits) {
        const QVariant employees = m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM UserInfo"));
        if (employees.isValid() && employees.toInt() == 0) {
            if (!m_db->execute(QStringLiteral("UPDATE Config SET UserDigits = ?"), {newDigits}))
                return refusedWrite(m_db->lastErrorText());
        } else if (newDigits < oldDigits) {
            nShowMessage(QStringLiteral("You cannot decrease the number of Employee Digits."),
                         QStringLiteral("Error"), kInform, this);
            const QSignalBlocker block(vsbEmployeeDigits);
            vsbEmployeeDigits->setValue(oldDigits);
            txtEmployeeDigits->setText(QString::number(oldDigits));
            lblEmployeeDigitsEx->setText(sDigitExample(oldDigits));
        } else {
            if (nShowMessage(QStringLiteral("You are about to change EVERY Employee's ID number.  "
                                            "Changes made are permenant.  Continue?"),
                             QStringLiteral("Change Employee Digits"), kYesNo,
                             this) != kAnswerFirst) {
                UpdateForm();
                return false;
            }
            frmEmployeeDigits dlg(*m_db, newDigits, this);
            follow(dlg);
            dlg.exec();
        }
    }

    if (!m_db->execute(QStringLiteral("UPDATE Config SET VerificationThreshold = ?, "
                                      "FalseFingerThreshold = ?, HighSecurityThreshold = ?, "
                                      "TimeoutInterval = ?, ValidationAttempts = ?, "
                                      "EnrollmentScans = ?, DisplayBitmap = ?, RoundTimesTo = ?, "
                                      "HoursForLunch = ?, TardyMinutes = ?"),
                       {verification, falseFinger, highSecurity, timeout, attempts, scans,
                        displayBitmap, roundTo, hoursForLunch, tardy}))
        return refusedWrite(m_db->lastErrorText());
    Settings::write(kApp, QStringLiteral("Config"), QStringLiteral("Show Help"),
                    showHelp ? QStringLiteral("1") : QStringLiteral("0"));
    bConfigChanged = false;
    UpdateConfigurationTabButtons();
    return true;
}

// ---- Defaults tab ---------------------------------------------------------------------------

void frmMain::MarkDefaultsChanged()
{
    bDefaultsChanged = true;
    UpdateDefaultsTabButtons();
}

void frmMain::UpdateDefaultsTabButtons()
{
    cmdDefaultCancel->setEnabled(bDefaultsChanged);
    cmdDefaultSave->setEnabled(bDefaultsChanged);
}

void frmMain::DefaultCheckClicked(QCheckBox* box, QLineEdit* minutes)
{
    bDefaultsChanged = true;
    minutes->setEnabled(box->isChecked());
    if (box->isChecked()) {
        minutes->setFocus();
        minutes->selectAll();
    }
    UpdateDefaultsTabButtons();
}

void frmMain::UpdateDefaultsTab()
{
    dsDefault =
        m_db->openSet(QStringLiteral("SELECT * FROM \"Default\""), {}, QStringLiteral("Default"));
    const bool haveRow = dsDefault && dsDefault->count() > 0;
    if (haveRow)
        dsDefault->moveFirst();
    auto field = [&](const char* name) {
        return haveRow ? dsDefault->field(QLatin1String(name)) : QVariant();
    };

    const QVariant lunchOut = field("LunchClockOut");
    if (!haveRow)
        chkLunchOut->setChecked(false);
    else if (!lunchOut.isNull())
        chkLunchOut->setChecked(!lunchOut.toBool());
    if (!field("LunchDuration").isNull())
        txtLunchOut->setText(DateFormat::plainNumber(field("LunchDuration").toDouble()));
    txtLunchOut->setEnabled(chkLunchOut->isChecked());

    const QVariant restrict = field("RestrictToSchedule");
    if (!haveRow)
        chkRestrict->setChecked(false);
    else if (!restrict.isNull())
        chkRestrict->setChecked(restrict.toBool());
    if (!field("RestrictMinutes").isNull())
        txtRestrictMin->setText(DateFormat::plainNumber(field("RestrictMinutes").toDouble()));
    txtRestrictMin->setEnabled(chkRestrict->isChecked());

    const QVariant usePassword = field("UsePassword");
    const bool finger = !usePassword.isNull() && !usePassword.toBool();
    optDefPassword[finger ? 1 : 0]->setChecked(true);
    cboFinger->setEnabled(finger);
    cboFinger->clear();
    if (auto fingers = m_db->openSet(QStringLiteral("SELECT FingerId, Description FROM FingerType "
                                                    "ORDER BY FingerId"))) {
        FillListFromColumn(*fingers, QStringLiteral("Description"), cboFinger);
        cboFinger->setCurrentIndex(-1);
        if (fingers->findFirst(QStringLiteral("FingerId"), field("FingerId")))
            cboFinger->setCurrentIndex(fingers->position());
    }

    cboWeek1->clear();
    cboWeek2->clear();
    auto templates = m_db->openSet(
        QStringLiteral("SELECT SchedTempId, TempName FROM ScheduleTemplate ORDER BY SchedTempId"));
    if (templates && templates->count() > 0) {
        for (QComboBox* c : {cboWeek1, cboWeek2}) {
            FillListFromColumn(*templates, QStringLiteral("TempName"), c);
            c->addItem(QStringLiteral(" "));
            c->setCurrentIndex(-1);
        }
    }
    if (haveRow) {
        const QList<std::pair<QComboBox*, const char*>> weeks = {{cboWeek1, "Week1Template"},
                                                                 {cboWeek2, "Week2Template"}};
        for (const auto& [combo, name] : weeks) {
            const QVariant id = field(name);
            if (id.isNull())
                continue;
            if (templates && templates->findFirst(QStringLiteral("SchedTempId"), id.toInt())) {
                combo->setCurrentIndex(templates->position());
                continue;
            }
            // The template is gone: the row stops pointing at it at once.
            if (id.toInt() != 0 &&
                !m_db->execute(
                    QStringLiteral("UPDATE \"Default\" SET %1 = 0").arg(QLatin1String(name))))
                nShowMessage(sWriteRefusedMessage(
                                 QStringLiteral("The defaults"),
                                 WriteResult{false, m_db->lastConflict(), m_db->lastErrorText()}),
                             QStringLiteral("Error"), kInform, this);
            combo->setCurrentIndex(combo->count() - 1);
        }
    }
    bDefaultsChanged = false;
    UpdateDefaultsTabButtons();
}

bool frmMain::SaveDefaults()
{
    const QVariant rows = m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM \"Default\""));
    const bool lunch = chkLunchOut->isChecked();
    const bool restrict = chkRestrict->isChecked();
    const bool usePassword = optDefPassword[0]->isChecked();
    QVariant fingerId = 5; // no finger chosen
    if (!usePassword) {
        const QVariant id =
            m_db->scalar(QStringLiteral("SELECT FingerId FROM FingerType WHERE Description = ?"),
                         {cboFinger->currentText()});
        if (id.isValid() && !id.isNull())
            fingerId = id;
    }
    auto templateId = [this](QComboBox* c) {
        const QVariant id = m_db->scalar(
            QStringLiteral("SELECT SchedTempId FROM ScheduleTemplate WHERE TempName = ?"),
            {c->currentText()});
        return id.isValid() && !id.isNull() ? id.toInt() : 0;
    };

    QStringList sets;
    QVariantList binds;
    auto set = [&](const char* name, const QVariant& v) {
        sets << QLatin1String(name) + QStringLiteral(" = ?");
        binds << v;
    };
    set("LunchClockOut", !lunch);
    if (lunch)
        set("LunchDuration", txtLunchOut->text().toInt());
    set("RestrictToSchedule", restrict);
    if (restrict)
        set("RestrictMinutes", txtRestrictMin->text().toInt());
    set("UsePassword", usePassword);
    if (!usePassword)
        set("FingerId", fingerId);
    set("Week1Template", templateId(cboWeek1));
    set("Week2Template", templateId(cboWeek2));

    bool ok;
    if (rows.isValid() && rows.toInt() > 0) {
        ok = m_db->execute(
            QStringLiteral("UPDATE \"Default\" SET ") + sets.join(QStringLiteral(", ")), binds);
    } else {
        QStringList cols;
        for (const QString& s : sets)
            cols << s.section(QLatin1Char(' '), 0, 0);
        ok = m_db->execute(
            QStringLiteral("INSERT INTO \"Default\" (%1) VALUES (%2)")
                .arg(cols.join(QStringLiteral(", ")),
                     QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
            binds);
    }
    if (!ok) {
        nShowMessage(
            sWriteRefusedMessage(QStringLiteral("The defaults"),
                                 WriteResult{false, m_db->lastConflict(), m_db->lastErrorText()}),
            QStringLiteral("Error"), kInform, this);
        return false;
    }
    return true;
}

// ---- Database files -------------------------------------------------------------------------

void frmMain::NewDatabase()
{
    if (m_db->engine() == Engine::PostgreSQL) {
        // A server database is not a file that can be copied here.
        nShowMessage(QStringLiteral("This database is kept on a PostgreSQL server.  A new server "
                                    "database is made by the server's administrator with the "
                                    "server's own tools (for example createdb) and the Zelmora "
                                    "schema script postgresql.sql; then use File > Open to switch "
                                    "to it.  File > New makes new database files only."),
                     QStringLiteral("Warning!"), kInform, this);
        return;
    }
    if (nShowMessage(QStringLiteral("The new database will contain no data!  Are you sure you want "
                                    "a new database?"),
                     QStringLiteral("Warning!"), kYesNo, this) != kAnswerFirst)
        return;
    frmDeleteRename dlg(m_db->location(), this);
    dlg.exec();
    if (!dlg.bResult)
        return;
    QString why;
    OpenFailure failure = OpenFailure::None;
    const InstallSettings install = InstallSettings::load();
    OpenOptions account;
    account.user = install.databaseUser;
    account.password = install.databasePassword;
    auto db = Database::open(dlg.sPath, account, &why, &failure);
    if (!db) {
        nShowMessage(QStringLiteral("The new database file could not be opened.  The current "
                                    "database stays open.\n\n") +
                         why,
                     QStringLiteral("Error!"), kInform, this);
        return;
    }
    Settings::write(kApp, QStringLiteral("General"), QStringLiteral("FileName"), dlg.sPath);
    SwitchDatabase(std::move(db));
}

void frmMain::OpenOtherDatabase()
{
    const DatabaseProfile profile = DatabaseProfile::admin();
    const QString chosen = FileDialog::getOpenFileName(this, profile.dialogTitle, programFolder(),
                                                       profile.initialPattern, profile.filter);
    if (chosen.isEmpty())
        return;
    Settings::write(kApp, QStringLiteral("General"), QStringLiteral("FileName"), chosen);
    const InstallSettings install = InstallSettings::load();
    OpenOptions account;
    account.user = install.databaseUser;
    account.password = install.databasePassword;
    QString why;
    OpenFailure failure = OpenFailure::None;
    auto db = Database::open(chosen, account, &why, &failure);
    if (!db) {
        nShowMessage(QStringLiteral("Cannot Locate Database or Database is read only.") +
                         (why.isEmpty() ? QString() : QStringLiteral("\n\n") + why),
                     QStringLiteral("Error!"), kInform, this);
        return;
    }
    if (!bAdminPasswordAccepted(*db, this))
        return; // the new file closes as db goes; the previous one stays in use
    SwitchDatabase(std::move(db));
}

void frmMain::SwitchDatabase(std::unique_ptr<Database> db)
{
    dsUsersInfo.reset();
    dsPersonalInfo.reset();
    m_reportsTab->close();
    dsDefault.reset();
    m_db = std::move(db);
    ReaderPanel::setDatabase(m_db.get()); // the old connection is gone
    QString why;
    if (!bEnsureConfigRow(*m_db, &why))
        nShowMessage(QStringLiteral("The configuration could not be created.\n\n") + why,
                     QStringLiteral("Error"), kInform, this);
    {
        const QSignalBlocker b1(lstUserNames);
        const QSignalBlocker b2(lstPersonalInfo);
        lstUserNames->clear();
        lstPersonalInfo->clear();
    }
    UpdateRecordsets();
    UpdateForm();
    bAdminPasswordChanged = false;
    bDefaultsChanged = false;
    bConfigChanged = false;
    UpdateConfigurationTabButtons();
    UpdateDefaultsTabButtons();
}

// ---- Other windows --------------------------------------------------------------------------

void frmMain::OpenManual()
{
    frmManual dlg(*m_db, this);
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.exec();
}

void frmMain::OpenScheduling()
{
    frmSchedule(*m_db, this).exec();
    UpdateForm(); // re-reads the employees, whose templates the scheduler may have changed
}

void frmMain::OpenMagswipe()
{
    frmMagswipe dlg(*m_db, this, nConfigUserDigits(*m_db, 5));
    dlg.exec();
}
