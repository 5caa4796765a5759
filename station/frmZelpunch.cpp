// The station's one window: its controls, the punch's screen side (verification, beeps and
// messages) and the function menu. The pieces of the window call each other through the form's
// members (the ID box, the chosen employee, bActivateEnabled) the whole time, so the form is kept
// in one file although it runs past 800 lines; the punch itself, from the decision to the write
// or the queue, is StationPunch's.
#include "frmZelpunch.h"
#include "ConfigRow.h"

#include "Clock.h"
#include "Devices.h"
#include "EmployeeNames.h"
#include "Fonts.h"
#include "ListHelpers.h"
#include "OfflineQueue.h"
#include "Passwords.h"
#include "Placement.h"
#include "PunchLogic.h"
#include "SimulatedReaderMark.h"
#include "StationFunctions.h"
#include "StationPunch.h"
#include "VMessage.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "SiteTime.h"
#include "VerifyFingerprint.h"
#include "frmUsersToEnroll.h"
#include "frmViewSchedule.h"

namespace {

// Names the place where WindowPlace keeps the window's position: restoreWindowPlace and
// saveWindowPlace must use the same value, or a saved position is not found again.
const QString kApp = QStringLiteral("Zelpunch");
const QString kStartupTitle = QStringLiteral("Norvane Time and Attendance");

// The digit of a numeric keypad key read with Num Lock off, or -1.
int keypadDigit(int key)
{
    // The pairs follow the usual keypad layout, with End, Down and PageDown as 1, 2 and 3. The
    // separate cursor keys send the same codes, so the caller has to check Qt::KeypadModifier
    // first; otherwise an arrow key in a text box would type a digit.
    switch (key) {
    case Qt::Key_Insert:
        return 0;
    case Qt::Key_End:
        return 1;
    case Qt::Key_Down:
        return 2;
    case Qt::Key_PageDown:
        return 3;
    case Qt::Key_Left:
        return 4;
    case Qt::Key_Clear:
        return 5;
    case Qt::Key_Right:
        return 6;
    case Qt::Key_Home:
        return 7;
    case Qt::Key_Up:
        return 8;
    case Qt::Key_PageUp:
        return 9;
    default:
        return -1;
    }
}

} // namespace

frmZelpunch::frmZelpunch(Database& database, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), db(&database),
      m_punch(std::make_unique<StationPunch>(database, nullptr, this))
{
    setObjectName(QStringLiteral("frmZelpunch"));
    setWindowTitle(QStringLiteral("Zelmora Zelpunch"));
    resize(twipsToPixels(8865), twipsToPixels(5700));
    buildControls();
    // The wait cursor while the station waits for the database; it is gone before any message
    // shows.
    m_punch->setBusyIndicator([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    m_punch->setQueueWatcher([this] { showOfflineMark(); });
    // Once the server did not answer, punches are kept at once and the server is tried again
    // in the background until it answers.
    m_punch->setServerAwayWatcher([this](bool away) {
        if (away)
            tmrProbe->start();
        else
            tmrProbe->stop();
        showOfflineMark();
    });
}

void frmZelpunch::setOfflineQueue(OfflineQueue* queue)
{
    offline = queue;
    m_punch->setQueue(queue);
    // The queue is sent from the refresh's thread; a punch only asks for that.
    m_punch->setCatchUpElsewhere(
        queue ? std::function<void()>([this] { startRefresh(StationRefresh::CatchUp); })
              : std::function<void()>());
}

frmZelpunch::~frmZelpunch() = default;

KeyboardState* frmZelpunch::mhsNumLock() const
{
    return &KeyboardState::instance();
}

void frmZelpunch::buildControls()
{
    fraZelpunch = new QFrame(this);
    fraZelpunch->setObjectName(QStringLiteral("fraZelpunch"));

    // The title and its grey shadow share one cell; the shadow sits 75 by 45 twips lower right.
    auto* title = new QWidget(fraZelpunch);
    auto* titleGrid = new QGridLayout(title);
    titleGrid->setContentsMargins(0, 0, 0, 0);
    Label4 = new QLabel(QStringLiteral("Zelmora Time and Attendance"), title);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label5 = new QLabel(QStringLiteral("Zelmora Time and Attendance"), title);
    Label5->setObjectName(QStringLiteral("Label5"));
    const int dx = twipsToPixels(75), dy = twipsToPixels(45);
    for (QLabel* l : {Label4, Label5}) {
        l->setFont(serifFont(27.75, true, true));
        l->setAlignment(Qt::AlignCenter);
        l->setAttribute(Qt::WA_TranslucentBackground);
        titleGrid->addWidget(l, 0, 0);
    }
    Label4->setStyleSheet(QStringLiteral("color: #808080; background: transparent;"));
    Label5->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    Label4->setContentsMargins(dx, dy, 0, 0);
    Label5->setContentsMargins(0, 0, dx, dy);
    Label5->raise();
    // Shown while punches made here wait for the server: a bar of its own above the title, so
    // it never covers it.
    lblOffline = new QLabel(fraZelpunch);
    lblOffline->setObjectName(QStringLiteral("lblOffline"));
    lblOffline->setFont(sansFont(9.75, true));
    lblOffline->setAlignment(Qt::AlignCenter);
    lblOffline->setStyleSheet(QStringLiteral("color: white; background: #b00000; padding: 2px;"));
    lblOffline->hide();

    lblDate = new QLabel(fraZelpunch);
    lblDate->setObjectName(QStringLiteral("lblDate(0)"));
    lblTime = new QLabel(fraZelpunch);
    lblTime->setObjectName(QStringLiteral("lblTime(0)"));
    for (QLabel* l : {lblDate, lblTime}) {
        l->setFont(serifFont(20.25));
        l->setAlignment(Qt::AlignCenter);
    }

    fraEmployeeInfo = new QGroupBox(QStringLiteral(" Employee Information "), fraZelpunch);
    fraEmployeeInfo->setObjectName(QStringLiteral("fraEmployeeInfo"));
    fraEmployeeInfo->setFont(sansFont(9.75));
    const QFont bold = sansFont(9.75, true);
    lblUserId = new QLabel(QStringLiteral("ID:"), fraEmployeeInfo);
    txtUserId = new QLineEdit(fraEmployeeInfo);
    txtUserId->setObjectName(QStringLiteral("txtUserId"));
    txtUserId->setFont(bold);
    lblName = new QLabel(QStringLiteral("Name:"), fraEmployeeInfo);
    lstName = new QListView(fraEmployeeInfo);
    lstName->setObjectName(QStringLiteral("lstName"));
    lstName->setFont(bold);
    lstName->setSelectionMode(QAbstractItemView::SingleSelection);
    lstName->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstName->setUniformItemSizes(true); // thousands of names lay out without measuring each
    m_names = new EmployeeNameModel(lstName);
    lstName->setModel(m_names);
    lblUseFinger = new QLabel(QStringLiteral("Finger:"), fraEmployeeInfo);
    lblUseFinger->setObjectName(QStringLiteral("lblUseFinger"));
    cboUseFinger = new QComboBox(fraEmployeeInfo);
    cboUseFinger->setObjectName(QStringLiteral("cboUseFinger"));
    cboUseFinger->setFont(bold);
    lblPassword = new QLabel(QStringLiteral("Password:"), fraEmployeeInfo);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    txtPassword = new QLineEdit(fraEmployeeInfo);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    txtPassword->setMaxLength(20);
    txtPassword->setEnabled(false);
    lblPassword->setEnabled(false);

    auto* info = new QGridLayout(fraEmployeeInfo);
    info->addWidget(lblUserId, 0, 0);
    info->addWidget(txtUserId, 0, 1);
    info->addWidget(lblName, 1, 0, Qt::AlignTop);
    info->addWidget(lstName, 1, 1);
    info->addWidget(lblUseFinger, 2, 0);
    info->addWidget(cboUseFinger, 2, 1);
    info->addWidget(lblPassword, 3, 0);
    info->addWidget(txtPassword, 3, 1);
    info->setRowStretch(1, 1);

    fraNumPad = new QFrame(fraZelpunch);
    fraNumPad->setObjectName(QStringLiteral("fraNumPad"));
    auto* pad = new QGridLayout(fraNumPad);
    pad->setContentsMargins(0, 0, 0, 0);
    pad->setSpacing(4);
    for (int n = 0; n <= 9; ++n) {
        auto* b = new QPushButton(QString::number(n), fraNumPad);
        b->setObjectName(QStringLiteral("NumKeyPad(%1)").arg(n));
        b->setFont(serifFont(14.25, true));
        // The keypad never takes the focus from the ID or password box, so the numeric keys of a
        // real keyboard keep working after a touch.
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(44, 36);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(b, &QPushButton::clicked, this, [this, n] { NumKeyPad_Click(n); });
        NumKeyPad[size_t(n)] = b;
        if (n > 0)
            pad->addWidget(b, (n - 1) / 3, (n - 1) % 3);
    }
    pad->addWidget(NumKeyPad[0], 3, 0, 1, 2);
    cmdBackspace = new QPushButton(QStringLiteral("BackSp"), fraNumPad);
    cmdBackspace->setObjectName(QStringLiteral("cmdBackspace"));
    cmdBackspace->setFocusPolicy(Qt::NoFocus);
    cmdBackspace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    cmdBackspace->setFont(sansFont(11, true));
    pad->addWidget(cmdBackspace, 3, 2);
    cmdFunction = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogListView),
                                  QStringLiteral("Function"), fraNumPad);
    cmdFunction->setObjectName(QStringLiteral("cmdFunction"));
    cmdClockInOut =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QString(), fraNumPad);
    cmdClockInOut->setObjectName(QStringLiteral("cmdClockInOut"));
    for (QPushButton* b : {cmdFunction, cmdClockInOut}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setFont(sansFont(9.75, true));
        b->setMinimumHeight(40);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    pad->addWidget(cmdFunction, 4, 0, 1, 1);
    pad->addWidget(cmdClockInOut, 4, 1, 1, 2);
    connect(cmdBackspace, &QPushButton::clicked, this, &frmZelpunch::cmdBackspace_Click);
    connect(cmdFunction, &QPushButton::clicked, this, &frmZelpunch::DoFunction);
    connect(cmdClockInOut, &QPushButton::clicked, this, &frmZelpunch::ClockInOut);

    auto* lower = new QHBoxLayout;
    lower->addWidget(fraEmployeeInfo, 5);
    lower->addWidget(fraNumPad, 4);

    auto* v = new QVBoxLayout(fraZelpunch);
    v->setContentsMargins(8, 4, 8, 8);
    v->setSpacing(2);
    if (QLabel* mark = createSimulatedReaderMark(fraZelpunch))
        v->addWidget(mark);
    v->addWidget(lblOffline);
    v->addWidget(title);
    v->addWidget(lblDate);
    v->addWidget(lblTime);
    v->addLayout(lower, 1);

    const QSize least(twipsToPixels(8805), twipsToPixels(5565));
    m_frameBase = least.expandedTo(fraZelpunch->sizeHint());
    fraZelpunch->setFixedSize(m_frameBase);
    setMinimumSize(m_frameBase + QSize(8, 40));

    tmrDateTime = new QTimer(this);
    tmrDateTime->setObjectName(QStringLiteral("tmrDateTime"));
    tmrDateTime->setInterval(kClockTickMs);
    connect(tmrDateTime, &QTimer::timeout, this, &frmZelpunch::tmrDateTime_Timer);
    tmrProbe = new QTimer(this);
    tmrProbe->setObjectName(QStringLiteral("tmrProbe"));
    tmrProbe->setInterval(kProbeMs);
    connect(tmrProbe, &QTimer::timeout, this, &frmZelpunch::probeServer);

    mnuFunction = new QMenu(QStringLiteral("Function"), this);
    mnuFunction->setObjectName(QStringLiteral("mnuFunction"));
    mnuFunction->setFont(sansFont(12));
    auto entry = [this](const char* name, const QString& text, void (frmZelpunch::*slot)()) {
        QAction* a = mnuFunction->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    mnuStatus =
        entry("mnuStatus", QStringLiteral("Employee &Status"), &frmZelpunch::EmployeeStatus);
    mnuReviewHours =
        entry("mnuReviewHours", QStringLiteral("&Review Hours"), &frmZelpunch::ReviewHours);
    mnuViewSchedule =
        entry("mnuViewSchedule", QStringLiteral("&View Schedule"), &frmZelpunch::ViewSchedule);
    mnuEnrollFinger = entry("mnuEnrollFinger", QStringLiteral("&Enroll Finger"),
                            &frmZelpunch::FunctionEnrollFinger);
    mnuRefresh =
        entry("mnuRefresh", QStringLiteral("Refresh &Name List"), &frmZelpunch::RefreshNameList);
    mnuExit = entry("mnuExit", QStringLiteral("E&xit"), &frmZelpunch::ExitStation);

    for (QWidget* w : {static_cast<QWidget*>(txtUserId), static_cast<QWidget*>(txtPassword),
                       static_cast<QWidget*>(lstName), static_cast<QWidget*>(cboUseFinger)})
        w->installEventFilter(this);
    connect(txtUserId, &QLineEdit::textChanged, this, &frmZelpunch::UserIdChanged);
    connect(lstName->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_selecting)
            lstName_Click();
    });
    connect(lstName, &QListView::clicked, this, [this] {
        if (!m_selecting)
            lstName_Click();
    });
    connect(cboUseFinger, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (dsFingers && i >= 0)
            dsFingers->setPosition(i);
    });
}

// Returns false, after a message, when there is no usable configuration. The number of ID digits
// has to be known before the names are loaded and the form is updated, because UserIdChanged
// judges each ID by its length.
bool frmZelpunch::FormLoad()
{
    bActivateEnabled = true;
    tmrDateTime->start(msToNextTick());
    showDateTime();

    QVariant digits;
    std::optional<CachedConfig> cached;
    const std::optional<ConfigRow> config = readConfig(*db);
    // A database that answers but has no configuration row is not replaced by the cache: that is
    // used only when the connection is lost.
    if (config && config->present) {
        digits = config->userDigits ? QVariant(*config->userDigits) : QVariant();
        // Kept so that ExitStation can still ask for a password when the configuration can no
        // longer be read.
        m_startupAdminPassword = config->adminPassword;
    } else if (offline && db->connectionLost() && (cached = offline->config())) {
        // Started while the server is away: as the station last saw it.
        digits = cached->userDigits;
        m_startupAdminPassword = cached->adminPassword;
    } else {
        nShowMessage(QStringLiteral("The data file is corrupted."), kStartupTitle, kInform,
                     nullptr);
        return false;
    }
    if (digits.isNull() || digits.toInt() <= 0) {
        nShowMessage(QStringLiteral("Number of Employee digits in Config Table is 0.  Unable to "
                                    "run program."),
                     kStartupTitle, kInform, nullptr);
        return false;
    }
    nUserDigits = digits.toInt();
    // One digit more than an ID has, so an ID that is too long reaches UserIdChanged and gets a
    // message; with 4 digits the box takes 5. At exactly nUserDigits the box would drop the extra
    // digit silently.
    txtUserId->setMaxLength(nUserDigits + 1);
    loadEmployees();
    restoreWindowPlace();
    UpdateForm();
    return true;
}

void frmZelpunch::loadEmployees()
{
    // At start-up, before the window shows: only the names, read here. An employee's whole row
    // is read when they are chosen, clock records one employee at a time. A read that failed
    // (the server away included) leaves the list as it was; punches then go to the queue.
    std::vector<EmployeeName> names;
    if (!readEmployeeNames(*db, names)) {
        // A station started while its server is away lists the names it cached.
        if (offline && db->connectionLost()) {
            if (m_names->count() == 0 && offline->names(names)) {
                m_selecting = true;
                m_names->update(std::move(names));
                m_selecting = false;
            }
            m_punch->setServerAway(true);
        }
        showOfflineMark();
        return;
    }
    m_selecting = true;
    m_names->update(std::move(names));
    m_selecting = false;
    // What was queued while the station was down goes to the server in the background.
    if (offline)
        startRefresh(StationRefresh::CatchUp);
}

void frmZelpunch::startRefresh(int work)
{
    QElapsedTimer step;
    step.start();
    if (!m_refresh) {
        m_refresh = std::make_unique<StationRefresh>(db->location(), db->options(),
                                                     offline ? offline->path() : QString(),
                                                     offline ? offline->stationName() : QString());
        m_refresh->setResultHandler([this](StationRefreshResult r) { applyRefresh(std::move(r)); });
    }
    m_refresh->request(work);
    m_longestRefreshStepNs = qMax(m_longestRefreshStepNs, step.nsecsElapsed());
}

void frmZelpunch::applyRefresh(StationRefreshResult result)
{
    QElapsedTimer step;
    step.start();
    if (result.namesRead) {
        // One step: the view hears only what changed, and a chosen employee stays chosen.
        m_selecting = true;
        m_names->update(std::move(result.names));
        m_selecting = false;
    }
    if (offline)
        m_punch->setServerAway(!result.serverAnswered);
    // A zone the administration changed counts from this refresh on; none named keeps the zone
    // taken at start.
    if (result.siteZone && !result.siteZone->trimmed().isEmpty() &&
        QString::fromUtf8(site::zone().id()) != result.siteZone->trimmed())
        site::setZoneName(*result.siteZone);
    showOfflineMark();
    m_longestRefreshStepNs = qMax(m_longestRefreshStepNs, step.nsecsElapsed());
}

void frmZelpunch::probeServer()
{
    startRefresh(StationRefresh::Names | StationRefresh::CatchUp);
}

void frmZelpunch::restoreWindowPlace()
{
    const WindowPlace place(kApp);
    m_restoredState = place.state();
    if (m_restoredState != 0)
        return;
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1024, 768);
    const QSize size = place.size(8950, 5895);
    move(place.topLeft({screen.left() + (screen.width() - twipsToPixels(8865)) / 2,
                        screen.top() + (screen.height() - twipsToPixels(5700)) / 2}));
    resize(size);
}

void frmZelpunch::saveWindowPlace()
{
    WindowPlace(kApp).save(this);
}

void frmZelpunch::ShowStation()
{
    if (m_restoredState == 2)
        showMaximized();
    else if (m_restoredState == 1)
        showMinimized();
    else
        show();
}

void frmZelpunch::showDateTime()
{
    const DateTime now = currentTime();
    lblDate->setText(DateFormat::longDate(now));
    lblTime->setText(DateFormat::hmmAmPm(now));
}

void frmZelpunch::Activate()
{
    // UpdateForm at the end empties the password box and rebuilds the finger list. A caller that
    // has to keep both while another window is in front sets bActivateEnabled to false first, or
    // coming back would throw away what has been entered.
    if (!bActivateEnabled)
        return;
    CenterFrame(fraZelpunch, this);
    txtUserId->setFocus();
    // The station becomes active again after every punch message: restarting the clock here
    // would hold the time shown (and the idle refresh) back for as long as people punch. It
    // redraws instead, and the timer and its refresh count run on.
    showDateTime();
    if (!tmrDateTime->isActive())
        tmrDateTime->start(msToNextTick());
    // Enabled here means on: the keypad types digits whenever the station is in front.
    mhsNumLock()->setNumLock(true);
    UpdateForm();
}

int frmZelpunch::msToNextTick() const
{
    // Ticks fall on the clock's half-minutes, so the minute shown turns when the real one does.
    const qint64 into = currentTime().seconds() % (kClockTickMs / 1000);
    // At 42 seconds past the minute, 42 % 30 is 12 and the wait is 30000 - 12000 = 18000 ms, up to
    // the full minute. On an exact half-minute the result is a whole interval, so it never becomes
    // 0.
    return int(kClockTickMs - into * 1000);
}

void frmZelpunch::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Activate();
}

void frmZelpunch::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // On a larger screen the frame grows (bigger keys for fingers) up to half again its size,
    // and stays centred beyond that.
    const QSize room = size() - QSize(24, 48);
    // The cap is applied first and the base size last, so the frame never gets smaller than
    // m_frameBase. With a base width of 600, a window of 1000 leaves 976 and is capped at 900,
    // while one of 620 leaves 596 and is raised to 600.
    fraZelpunch->setFixedSize(m_frameBase.expandedTo(room.boundedTo(m_frameBase * 1.5)));
    CenterFrame(fraZelpunch, this);
}

void frmZelpunch::closeEvent(QCloseEvent* e)
{
    // Only the Exit function ends the station.
    if (bExited)
        e->accept();
    else
        e->ignore();
}

void frmZelpunch::tmrDateTime_Timer()
{
    showDateTime();
    tmrDateTime->start(msToNextTick());
    if (nRefreshTicks != 2) {
        ++nRefreshTicks;
        return;
    }
    // A half-typed ID counts as someone at the station, like a selected employee: the refresh
    // waits for the next time nobody is.
    if (!isEmployeeSelected() && txtUserId->text().isEmpty())
        startRefresh(StationRefresh::Names | StationRefresh::CatchUp);
    nRefreshTicks = 0;
}

void frmZelpunch::RefreshNameList()
{
    startRefresh(StationRefresh::Names | StationRefresh::CatchUp);
    txtUserId->clear();
}

bool frmZelpunch::isEmployeeSelected() const
{
    return lstName->selectionModel()->hasSelection();
}

void frmZelpunch::clearSelection()
{
    m_selecting = true;
    lstName->clearSelection();
    // The current row goes as well as the selection; otherwise choosing the same name next would
    // not count as a change of row.
    lstName->setCurrentIndex(QModelIndex());
    lstName->scrollToTop(); // the next person finds the first names where they belong
    m_selecting = false;
}

// Choosing a name only puts its ID into the box. The lookup and the decision then run in
// UserIdChanged, on the same path as a typed ID.
void frmZelpunch::lstName_Click()
{
    const int row = lstName->currentIndex().row();
    if (row < 0 || !isEmployeeSelected())
        return;
    const QString id = m_names->at(row).userId;
    // Setting a text the box already holds emits no textChanged, so the check has to be called
    // directly in that case.
    if (txtUserId->text() == id)
        UserIdChanged(); // the same ID again: still decide afresh
    else
        txtUserId->setText(id);
}

// Handles the station's special keys and tells eventFilter what is left to do: Backspace stands
// for the "." key and asks for one step back, 0 means the key is used up, and other keys come back
// unchanged.
int frmZelpunch::OnKeyPress(int key)
{
    if (key == Qt::Key_Period) {
        clearSelection();
        return Qt::Key_Backspace;
    }
    if (key == Qt::Key_Plus) {
        if (cmdFunction->isEnabled())
            DoFunction();
        return 0;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!cmdClockInOut->isEnabled())
            return 0;
        ClockInOut();
        return key;
    }
    return key;
}

// Sees the keys of the four input boxes before they do; returning true keeps a key from the box.
// The order matters: keypad keys are translated first, so that the later tests work the same with
// Num Lock on or off.
bool frmZelpunch::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, e);
    auto* ke = static_cast<QKeyEvent*>(e);
    int key = ke->key();
    const bool keypad = ke->modifiers() & Qt::KeypadModifier;
    // The numeric keypad's decimal key: a comma in some layouts, Delete while Num Lock is off.
    if ((key == Qt::Key_Comma || key == Qt::Key_Delete) && keypad)
        key = Qt::Key_Period;
    // Num Lock stays off after some functions; the keypad's digits still type digits then.
    if (const int digit = keypad ? keypadDigit(key) : -1; digit >= 0) {
        // Only the ID and password boxes take the digit. In the name list and the finger box the
        // key is still swallowed, since as a cursor key it would move the choice.
        if (auto* box = qobject_cast<QLineEdit*>(watched)) {
            box->end(false);
            box->insert(QString::number(digit));
        }
        return true;
    }
    if (key == Qt::Key_Backspace && (watched == lstName || watched == cboUseFinger)) {
        // Backspace outside the text boxes starts over with an empty ID. UpdateForm is called as
        // well, because clearing a box that is already empty runs no handler.
        txtUserId->clear();
        UpdateForm();
        return true;
    }
    if (key != Qt::Key_Period && key != Qt::Key_Plus && key != Qt::Key_Return &&
        key != Qt::Key_Enter)
        return QWidget::eventFilter(watched, e);

    if (key == Qt::Key_Period && watched == txtPassword) {
        // In the password box the keypad's "." steps back as the BackSp button does: the
        // password's last character, then the ID's last digit. Dropping only the name list's
        // selection here would leave a complete ID with no employee behind it, and no way back
        // on the keypad.
        cmdBackspace_Click();
        return true;
    }
    const int passed = OnKeyPress(key);
    if (passed == Qt::Key_Backspace) {
        if (watched == txtUserId) {
            txtUserId->end(false);
            txtUserId->backspace();
        } else if (watched == lstName || watched == cboUseFinger) {
            txtUserId->clear();
            UpdateForm();
        }
    }
    return true; // Enter types nothing; "." and "+" never reach the box as characters
}

void frmZelpunch::DoFunction()
{
    // With Num Lock off the keypad's 8 and 2 arrive as Up and Down, so the menu can be used from
    // the keypad. popup() returns at once; Num Lock comes back on with Activate or in the
    // functions that set it.
    mhsNumLock()->setNumLock(false);
    const QPoint middle = cmdFunction->mapToGlobal(cmdFunction->rect().center());
    const QSize hint = mnuFunction->sizeHint();
    mnuFunction->popup(QPoint(middle.x() - hint.width() / 2, middle.y()));
}

void frmZelpunch::UpdateButtons()
{
    cmdFunction->setEnabled(true);
    const bool selected = isEmployeeSelected();
    cmdClockInOut->setEnabled(selected);
    // The caption comes from the last decision of m_punch, so decideNextPunch must have run for
    // this employee before the buttons are updated; UserIdChanged keeps to that order.
    cmdClockInOut->setText(!selected                  ? QString()
                           : m_punch->nextIsClockIn() ? QStringLiteral("Clock In")
                                                      : QStringLiteral("Clock Out"));
    mnuReviewHours->setEnabled(selected);
    mnuViewSchedule->setEnabled(selected);
}

void frmZelpunch::NumKeyPad_Click(int n)
{
    Beep();
    const QString digit = QString::number(n);
    if (isEmployeeSelected()) {
        // A complete ID selects its employee, so the next digit goes to the password without
        // anyone changing boxes: with 4-digit IDs, the fifth touch is the first password
        // character.
        if (txtPassword->isEnabled() && txtPassword->isVisible()) {
            txtPassword->setFocus();
            txtPassword->end(false);
            txtPassword->insert(digit);
        }
        return; // a fingerprint employee proves identity with the finger
    }
    txtUserId->setFocus();
    txtUserId->end(false);
    txtUserId->insert(digit);
}

void frmZelpunch::cmdBackspace_Click()
{
    // UpdateForm enables the finger box only for a chosen fingerprint employee. Such a person has
    // no password to step back through, so the whole ID goes, as the caption "Clear" says.
    if (cboUseFinger->isEnabled()) {
        txtUserId->clear();
        txtUserId->setFocus();
    } else if (!isEmployeeSelected()) {
        txtUserId->setFocus();
        txtUserId->backspace();
    } else if (txtPassword->isEnabled()) {
        if (!txtPassword->text().isEmpty()) {
            txtPassword->setFocus();
            txtPassword->backspace();
        } else {
            // With the password empty, the step back goes into the ID. The shorter ID makes
            // UserIdChanged drop the employee, and the next digits belong to the ID again.
            txtUserId->setFocus();
            txtUserId->end(false);
            txtUserId->backspace();
        }
    }
    cmdBackspace->setText(QStringLiteral("BackSp"));
}

bool frmZelpunch::bUserExists()
{
    return m_names->rowOf(txtUserId->text()) >= 0;
}

void frmZelpunch::UserIdChanged()
{
    const QString id = txtUserId->text();
    // Length alone picks the case. With 4 digits, 123 only drops the selection, 1234 is looked up,
    // and 12345 brings a message and an empty box.
    if (id.size() == nUserDigits) {
        const bool listed = bUserExists();
        if (listed) {
            // Without the flag, moving the current row would call lstName_Click, which leads back
            // into this method.
            m_selecting = true;
            const QModelIndex chosen = m_names->index(m_names->rowOf(id));
            lstName->setCurrentIndex(chosen);
            lstName->scrollTo(chosen);
            m_selecting = false;
            // Asked of the database now, so a punch made at another station a moment ago counts.
            if (!decideNextPunch(id)) {
                // Reached for a cancelled decision as well as for an employee unknown offline;
                // decideNextPunch has already shown any message that is due.
                clearSelection();
                txtUserId->clear();
                txtUserId->setFocus();
                return; // clearing the box ran the check again
            }
        }
        if (!listed || !hasChosenEmployee()) { // or removed since listed
            clearSelection();
            nShowMessage(id + QStringLiteral(" is not a valid Employee ID."),
                         QStringLiteral("Invalid Employee ID"), kInform, this, 10000);
            txtUserId->clear();
            txtUserId->setFocus();
            return; // clearing the box ran the check again
        }
    } else if (id.size() > nUserDigits) {
        nShowMessage(QStringLiteral("Your Employee ID has too many digits"),
                     QStringLiteral("Error Message"), kInform, this);
        txtUserId->clear();
        if (bActivateEnabled)
            txtUserId->setFocus();
        return;
    } else {
        clearSelection();
        txtUserId->end(false);
        if (bActivateEnabled)
            txtUserId->setFocus();
    }
    UpdateForm();
}

void frmZelpunch::UpdateForm()
{
    cboUseFinger->blockSignals(true);
    cboUseFinger->clear();
    cboUseFinger->blockSignals(false);
    // Each rebuild discards a typed password, so it cannot be left behind for the next person.
    txtPassword->clear();
    const bool selected = isEmployeeSelected() && hasChosenEmployee();
    if (selected && usesFingerprint()) {
        cmdBackspace->setText(QStringLiteral("Clear"));
        txtPassword->setEnabled(false);
        lblPassword->setEnabled(false);
        cboUseFinger->setEnabled(true);
        lblUseFinger->setEnabled(true);
        cboUseFinger->setFocus();
        if (const std::optional<CachedEmployee>& cached = m_punch->cached()) {
            // The fingers the station cached, while the server cannot be asked.
            dsFingers.reset();
            // chosenTemplateId uses the box's index to look into this list, so items must be added
            // in the same order and none left out.
            m_offlineFingers = offline->fingers(cached->userId);
            // Stays -1 when the primary finger is not among the cached ones; nothing is
            // preselected then. In the loop, the count before addItem is the index the new item is
            // about to get.
            int primary = -1;
            for (const StoredFinger& f : std::as_const(m_offlineFingers)) {
                if (QVariant(f.templateId) == cached->templateId)
                    primary = cboUseFinger->count();
                cboUseFinger->addItem(f.fingerName);
            }
            cboUseFinger->setCurrentIndex(primary);
        } else {
            // Not null here: usesFingerprint() was true without a cached employee, which it can
            // only be with a server row.
            const RecordSet* row = m_punch->row();
            dsFingers =
                db->openSet(StationSql::employeeFingers(), {row->text(QStringLiteral("UserId"))});
            if (dsFingers && !dsFingers->isEmpty()) {
                FillListFromColumn(*dsFingers, QStringLiteral("Description"), cboUseFinger);
                // Cleared before the search, so that no finger is chosen when the employee has no
                // primary template or it is not among these fingers.
                cboUseFinger->setCurrentIndex(-1);
                const QVariant primary = row->field(QStringLiteral("TemplateId"));
                if (!primary.isNull() &&
                    dsFingers->findFirst(QStringLiteral("TemplateId"), primary))
                    bSelectListItem(cboUseFinger, dsFingers->text(QStringLiteral("Description")),
                                    false);
            }
        }
        UpdateButtons();
        return;
    }
    // "Clear" belongs to a selected fingerprint employee only.
    cmdBackspace->setText(QStringLiteral("BackSp"));
    if (selected) {
        txtPassword->setEnabled(true);
        lblPassword->setEnabled(true);
        txtPassword->setFocus();
    } else {
        txtPassword->setEnabled(false);
        lblPassword->setEnabled(false);
    }
    cboUseFinger->setEnabled(false);
    lblUseFinger->setEnabled(false);
    UpdateButtons();
}

bool frmZelpunch::usesFingerprint() const
{
    // Same order as in UpdateForm and chosenTemplateId: the cached record first, the server row
    // otherwise. The three must agree, or the box and the finger compared would come from
    // different sources.
    if (m_punch->cached())
        return m_punch->cached()->useFingerprint;
    const RecordSet* row = serverRow();
    return row && row->field(QStringLiteral("UseFingerprint")).toBool();
}

bool frmZelpunch::hasChosenEmployee() const
{
    return m_punch->hasEmployee();
}

const RecordSet* frmZelpunch::serverRow() const
{
    const RecordSet* row = m_punch->row();
    return row && row->hasRow() ? row : nullptr;
}

// 0 stands for no finger chosen. The index is checked against the list, and for the database
// fingers the record set is moved to the shown entry before reading.
int frmZelpunch::chosenTemplateId() const
{
    if (m_punch->cached()) {
        const int i = cboUseFinger->currentIndex();
        return i >= 0 && i < m_offlineFingers.size() ? m_offlineFingers[i].templateId : 0;
    }
    if (!dsFingers || cboUseFinger->currentIndex() < 0 ||
        !dsFingers->setPosition(cboUseFinger->currentIndex()))
        return 0;
    return dsFingers->field(QStringLiteral("TemplateId")).toInt();
}

void frmZelpunch::beepThree()
{
    for (int i = 0; i < 3; ++i) {
        // The pause comes before the second and third beep only and blocks the window meanwhile:
        // 100 ms would hold it for 200 ms in all.
        if (i > 0 && nBeepPauseMs > 0)
            QThread::msleep(ulong(nBeepPauseMs));
        Beep();
    }
}

// False means there is nothing to punch, and the caller has to clear the ID. An unknown employee
// is announced here; a cancelled decision ends without a message.
bool frmZelpunch::decideNextPunch(const QString& userId)
{
    switch (m_punch->decide(userId)) {
    case StationPunch::Decision::Decided:
        return true;
    case StationPunch::Decision::Unknown:
        announceUnknownOffline(userId);
        return false;
    case StationPunch::Decision::Cancelled:
        break;
    }
    return false;
}

void frmZelpunch::announcePunch(const StationPunch::Punch& p)
{
    using Result = StationPunch::Result;
    // Of the results worded here, an ordinary recorded punch gets one beep, while a refusal or a
    // clock-out marked for review gets three. There is no default case, so a compiler can warn
    // when a new Result is left out.
    switch (p.result) {
    case Result::Queued:
    case Result::NotKept:
        announceKept(p);
        break;
    case Result::NotAllowed:
        beepThree();
        nShowMessage(QStringLiteral("You Are Not Allowed To Clock In At This Time!"), QString(),
                     kInform, this, 3000);
        break;
    case Result::Written:
        if (p.clockIn) {
            Beep();
            nShowMessage(QStringLiteral("Clocked IN Successfully!"), QStringLiteral("Confirmation"),
                         kInform, this, 3000);
        } else if (p.clockOut.review) {
            beepThree();
            nShowMessage(PunchLogic::reviewText(p.clockOut.timeIn),
                         QStringLiteral("Clock-Out Recorded"), kInform, this, 10000);
        } else {
            Beep();
            nShowMessage(PunchLogic::clockOutText(p.clockOut.minutes),
                         QStringLiteral("Confirmation"), kInform, this, 3000);
        }
        break;
    case Result::AlreadyIn:
        beepThree();
        nShowMessage(QStringLiteral("You are already clocked in: another station recorded your "
                                    "clock-in a moment ago. This punch was not recorded."),
                     QStringLiteral("Already Clocked In"), kInform, this, 3000);
        break;
    case Result::PunchAgain:
        beepThree();
        nShowMessage(QStringLiteral("Your clock records changed while this punch waited. This "
                                    "punch was not recorded: please punch again."),
                     QStringLiteral("Punch Again"), kInform, this, 10000);
        break;
    case Result::AlreadyOut:
        beepThree();
        nShowMessage(QStringLiteral("You are already clocked out: another station recorded your "
                                    "clock-out a moment ago. This punch was not recorded."),
                     QStringLiteral("Already Clocked Out"), kInform, this, 3000);
        break;
    case Result::Cancelled:
        break;
    }
}

void frmZelpunch::ClockInOut()
{
    if (!isEmployeeSelected() || !hasChosenEmployee())
        return;
    const PunchEmployee employee = m_punch->employee();
    bool verified = false;
    if (usesFingerprint()) {
        bool reset = false;
        bActivateEnabled = false;
        verified = m_punch->cached()
                       ? bVerifyCachedFingerprint(*offline, employee.userId, chosenTemplateId(),
                                                  this, &reset)
                       : bVerifyFingerprint(*db, employee.userId, chosenTemplateId(), this, &reset);
        bActivateEnabled = true;
        if (reset) {
            txtUserId->clear();
            clearSelection();
            cboUseFinger->setCurrentIndex(-1);
            UpdateButtons();
            return;
        }
    } else {
        const qint64 wait = guesses.secondsToWait(employee.userId, currentTime());
        if (wait > 0) {
            // Not even checked: a wrong guess here would cost nothing.
            beepThree();
            nShowMessage(QStringLiteral("Too many wrong passwords.  Please wait %1 seconds and "
                                        "try again.")
                             .arg(wait),
                         QStringLiteral("Verification Failed"), kInform, this, 3000);
        } else {
            verified = Passwords::verifyEmployee(
                m_punch->cached() ? m_punch->cached()->password
                                  : serverRow()->field(QStringLiteral("Password")),
                txtPassword->text());
            if (verified) {
                guesses.recordSuccess(employee.userId);
            } else {
                guesses.recordFailure(employee.userId, currentTime());
                // Best effort: a count that cannot be written must not hold up the station.
                if (!m_punch->decidedOffline())
                    PunchLogic(*db).countWrongPassword(employee.userId, currentTime());
                beepThree();
                nShowMessage(QStringLiteral("Password Verification Failed! Try Again!"),
                             QStringLiteral("Verification Failed"), kInform, this, 3000);
            }
        }
    }
    bActivateEnabled = false;
    if (verified) {
        const StationPunch::Punch p = m_punch->punch(Clock::instance().moment());
        if (p.result == StationPunch::Result::Cancelled) {
            bActivateEnabled = true;
            return; // nothing written, the employee stays selected
        }
        announcePunch(p);
        txtUserId->clear();
        clearSelection();
    }
    bActivateEnabled = true;
    UpdateForm();
    // The next employee types straight away on the keypad.
    if (!isEmployeeSelected())
        txtUserId->setFocus();
}

// ---- Station functions -------------------------------------------------------------------

bool frmZelpunch::checkAdminPassword(const QVariant& stored, const QString& errorMessage,
                                     bool countOnServer)
{
    // The administrator's password ends the station and opens enrolment: guessing it is slowed
    // like an employee's. The key cannot collide with an employee ID, which is digits only.
    const QString adminKey = QStringLiteral("admin");
    const qint64 wait = guesses.secondsToWait(adminKey, currentTime());
    if (wait > 0) {
        beepThree();
        nShowMessage(
            QStringLiteral("Too many wrong passwords.  Please wait %1 seconds and try again.")
                .arg(wait),
            QStringLiteral("Error!"), kInform, this, 3000);
        return false;
    }
    frmKeyboard kb(this);
    kb.sPassword = stored;
    kb.sErrorMessage = errorMessage;
    kb.exec();
    if (kb.bSuccess) {
        guesses.recordSuccess(adminKey);
    } else if (kb.bTried) {
        guesses.recordFailure(adminKey, currentTime());
        // Counted for the administrator like an employee's guess (best effort, as there).
        if (countOnServer)
            PunchLogic(*db).countWrongPassword(adminKey, currentTime());
    }
    return kb.bSuccess;
}

void frmZelpunch::EmployeeStatus()
{
    mhsNumLock()->setNumLock(false);
    // Set back only after the inner block has destroyed the dialog, so changes of the active
    // window while it is open do not run Activate.
    bActivateEnabled = false;
    {
        frmEmployeesIn status(this);
        status.dbMain = db;
        status.exec();
    }
    bActivateEnabled = true;
    txtUserId->clear();
    txtUserId->setFocus();
    mhsNumLock()->setNumLock(true);
}

void frmZelpunch::ReviewHours()
{
    // An employee known only from the station's cache is refused too, since the hours are read
    // from the database.
    if (!isEmployeeSelected() || !serverRow()) {
        nShowMessage(QStringLiteral("You must first select a valid employee"),
                     QStringLiteral("Invalid Employee"), kInform, this, 3000);
    } else {
        bActivateEnabled = false;
        {
            frmReviewHours review(this);
            review.dbMain = db;
            review.sUserId = txtUserId->text();
            review.lblName->setText(serverRow()->text(QStringLiteral("Name")));
            review.FillList();
            review.exec();
        }
        bActivateEnabled = true;
        txtUserId->clear();
        txtUserId->setFocus();
    }
    mhsNumLock()->setNumLock(true);
}

void frmZelpunch::ViewSchedule()
{
    if (!isEmployeeSelected() || !serverRow()) {
        nShowMessage(QStringLiteral("You must first select a valid employee"),
                     QStringLiteral("Invalid Employee"), kInform, this, 3000);
        return;
    }
    bActivateEnabled = false;
    {
        frmViewSchedule viewer(this);
        viewer.dbMain = db;
        // Both labels are set before exec(), because the viewer takes the employee ID from its
        // label when it loads the week on showing.
        viewer.lblViewEmpName->setText(serverRow()->text(QStringLiteral("Name")));
        viewer.lblViewEmpId->setText(txtUserId->text());
        viewer.exec();
    }
    bActivateEnabled = true;
    txtUserId->clear();
    txtUserId->setFocus();
}

void frmZelpunch::FunctionEnrollFinger()
{
    const std::optional<ConfigRow> config = readConfig(*db);
    const QVariant stored = config ? QVariant(config->adminPassword) : QVariant();
    if (!Passwords::isAdminSet(stored)) {
        nShowMessage(QStringLiteral("There is no Administrator password!  Please create a password "
                                    "for Admin and try again."),
                     QStringLiteral("Error!"), kInform, this);
        return;
    }
    bActivateEnabled = false;
    if (checkAdminPassword(stored, QStringLiteral("Invalid Admin password!  Only the "
                                                  "administrator can log in."))) {
        {
            frmUsersToEnroll enroll(this);
            enroll.dbMain = db;
            enroll.exec();
        }
        // Newly enrolled fingers change how employees identify: the list is read again, in the
        // background like every refresh.
        startRefresh(StationRefresh::Names | StationRefresh::CatchUp);
        txtUserId->clear();
    }
    bActivateEnabled = true;
}

void frmZelpunch::ExitStation()
{
    mhsNumLock()->setNumLock(true);
    bool ask = false;
    QVariant stored;
    bool configRead = false;
    if (const std::optional<ConfigRow> config = readConfig(*db)) {
        configRead = true;
        ask = config->useAdminPassword;
        stored = config->adminPassword;
    } else if (Passwords::isAdminSet(m_startupAdminPassword)) {
        // The configuration cannot be read (server gone, file locked): ending the station must
        // not become free for that, so the password known since start-up is asked for.
        ask = true;
        stored = m_startupAdminPassword;
    } else {
        nShowMessage(QStringLiteral("The configuration cannot be read, so the station cannot be "
                                    "ended now.  Please try again later."),
                     QStringLiteral("Error!"), kInform, this, 5000);
        return;
    }
    if (ask) {
        bActivateEnabled = false;
        const bool ok = checkAdminPassword(stored,
                                           QStringLiteral("Invalid Admin password!  You "
                                                          "are not allowed to exit this "
                                                          "program."),
                                           configRead);
        bActivateEnabled = true;
        if (!ok)
            return;
    }
    saveWindowPlace();
    bExited = true;
    tmrDateTime->stop();
    // The station is the program's only window: closing it ends the program.
    close();
}
