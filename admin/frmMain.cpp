/*
 * Builds the administration window, owns the open database and exchanges it for another while the
 * program runs. Start-up goes through FormLoad and a change of database through SwitchDatabase;
 * both call ShowDatabase, which makes sure of the configuration row, opens the four tabs on the
 * database and refreshes the current one. The tabs work on the database held in m_db, so closeTabs
 * has to run before that pointer is replaced or destroyed. Edits on the Configuration and Defaults
 * tabs are tracked by dirty marks, which TabSwitch checks on a change of tab. The window's place
 * and the last tab are stored on closing and restored by FormLoad.
 */
#include "frmMain.h"

#include "ReaderPanel.h"

#include "AdminLogic.h"
#include "Clock.h"
#include "ConfigurationTab.h"
#include "DefaultsTab.h"
#include "EmployeesTab.h"
#include "ListHelpers.h"
#include "Named.h"
#include "OpenDatabase.h"
#include "Placement.h"
#include "PopUpHelp.h"
#include "ReportsTab.h"
#include "ReviewList.h"
#include "Settings.h"
#include "SimulatedReaderMark.h"
#include "StationClock.h"
#include "VMessage.h"
#include "frmDeleteRename.h"
#include "frmPassword.h"
#include "frmPayPeriod.h"
#include "frmReview.h"
#include "frmSchedule.h"

#include "frmMagswipe.h"
#include "frmManual.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#ifndef ZEL_VERSION
// Used when the build passes no version; the splash then reads "Version 0".
#define ZEL_VERSION "0"
#endif

namespace {
// First key of the settings read and written here. With another text the saved place, tab and file
// name would no longer be found.
const QString kApp = QStringLiteral("Zelmadm");
const QString kSaveTitle = QStringLiteral("Save Changes");

// The splash window shown while the main window fills its tabs.
class frmSplash : public QFrame
{
public:
    // The window passed in must already have its place on the screen, because the splash is
    // centred over it. FormLoad therefore restores and shows the main window first.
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
        // Takes the size the labels need before centring, which depends on the final width and
        // height.
        adjustSize();
        placeCentred(this, over);
    }
};

} // namespace

// Only builds the widgets and connects them. The tabs get the database later, in FormLoad, so
// nothing here may ask them for data. db must not be null: ShowDatabase and saveWindowPlace use it
// without a check.
frmMain::frmMain(std::unique_ptr<Database> db, QWidget* parent)
    : QMainWindow(parent), m_db(std::move(db))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Zelmora Administration"));

    auto* central = named(new QWidget(this), QStringLiteral("centralWidget"));
    setCentralWidget(central);
    // A null result means there is no mark to show. The stretch of 1 gives the mark the spare
    // width of the status bar, ahead of the labels added below.
    if (QLabel* mark = createSimulatedReaderMark(this))
        statusBar()->addPermanentWidget(mark, 1);
    // The three status labels are not members. ShowStationQueues and showReviewCount look them up
    // by object name and use the result unchecked, so a name changed here must be changed there
    // too.
    auto* queues = named(new QLabel(this), QStringLiteral("lblStationQueues"));
    queues->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    queues->hide();
    statusBar()->addPermanentWidget(queues);
    auto* clocks = named(new QLabel(this), QStringLiteral("lblStationClocks"));
    clocks->setStyleSheet(queues->styleSheet());
    clocks->hide();
    statusBar()->addPermanentWidget(clocks);
    auto* reviewCount = named(new QLabel(this), QStringLiteral("lblReviewCount"));
    reviewCount->hide();
    statusBar()->addPermanentWidget(reviewCount);
    auto* queueTimer = new QTimer(this);
    // 60000 ms is one minute. The first values do not wait for it, since ShowDatabase asks for
    // both itself. The timer also fires while a modal dialog is open, because the dialog runs its
    // own event loop.
    queueTimer->setInterval(60000);
    connect(queueTimer, &QTimer::timeout, this, &frmMain::ShowStationQueues);
    connect(queueTimer, &QTimer::timeout, this, &frmMain::ShowReviewCount);
    queueTimer->start();
    fraMain = named(new QFrame(central), QStringLiteral("fraMain"));
    tabMain = named(new QTabWidget(fraMain), QStringLiteral("tabMain"));
    m_reportsTab = new ReportsTab;
    m_employeesTab = new EmployeesTab;
    m_configurationTab = new ConfigurationTab;
    m_defaultsTab = new DefaultsTab;
    // The order of these four calls gives the indexes 0 to 3 that kReportsTab to kDefaultsTab
    // stand for; UpdateTab and TabSwitch rely on the match. The tab widget becomes the owner of
    // each page.
    tabMain->addTab(m_reportsTab, QStringLiteral("Reports"));
    tabMain->addTab(m_employeesTab, QStringLiteral("Employees"));
    tabMain->addTab(m_configurationTab, QStringLiteral("Configuration"));
    tabMain->addTab(m_defaultsTab, QStringLiteral("New Emp. Defaults"));
    auto* lay = new QVBoxLayout(fraMain);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(tabMain);
    fraMain->adjustSize();

    // Has to come before the connections below, one of which takes mnuManual as its receiver.
    buildMenus();

    m_help = new PopUpHelp(this);
    // Passed as a function that reads the Configuration tab's switch when it is called, not as a
    // value fixed now, so a later change of the switch is seen.
    m_help->setEnabledCheck([this] { return m_configurationTab->helpShown(); });
    connectHints();

    connect(m_employeesTab, &EmployeesTab::refreshRequested, this, &frmMain::UpdateForm);
    connect(m_employeesTab, &EmployeesTab::manualRequested, this, &frmMain::OpenManual);
    connect(m_employeesTab, &EmployeesTab::schedulingRequested, this, &frmMain::OpenScheduling);
    connect(m_employeesTab, &EmployeesTab::manualAvailable, mnuManual, &QAction::setEnabled);
    connect(m_configurationTab, &ConfigurationTab::refreshRequested, this, &frmMain::UpdateForm);
    connect(m_configurationTab, &ConfigurationTab::siteChanged, this,
            [this] { ShowStationQueues(); });
    // A hint belongs to a control of the tab being left.
    connect(tabMain, &QTabWidget::currentChanged, this, [this] { ShowPopUpHelp(QString()); });
    // Connected only after the tabs were added: adding the first page already emits
    // currentChanged, and TabSwitch would then refresh a tab that has no database yet.
    connect(tabMain, &QTabWidget::currentChanged, this, &frmMain::TabSwitch);
    // The frame's wish plus the menu bar's height. restoreWindowPlace uses this minimum as the
    // lower limit for a stored size.
    setMinimumSize(fraMain->sizeHint() + QSize(0, menuBar()->sizeHint().height()));
}

// Shows each station with its number of unsent punches, so station 3 with 12 punches reads "3
// (12)". When the query fails or returns no rows the list stays empty and the label is hidden.
void frmMain::ShowStationQueues()
{
    auto* label = findChild<QLabel*>(QStringLiteral("lblStationQueues"));
    QStringList stations;
    QSqlQuery q;
    if (m_db && m_db->query(q, QStringLiteral("SELECT Station, Queued FROM StationStatus WHERE "
                                              "Queued > 0 ORDER BY Station"))) {
        while (q.next())
            stations << QStringLiteral("%1 (%2)").arg(q.value(0).toString(), q.value(1).toString());
    }
    // Ends this read before skewedStations queries the same database further down.
    q.finish();
    label->setText(QStringLiteral("Punches not yet sent to the server by station ") +
                   stations.join(QStringLiteral(", ")));
    label->setVisible(!stations.isEmpty());

    // Stations whose clock differs from the server's: their screens showed the server's time,
    // but the administrator should set them right.
    auto* clocks = findChild<QLabel*>(QStringLiteral("lblStationClocks"));
    QStringList skewed;
    if (m_db) {
        QString error;
        for (const SkewedStation& s : skewedStations(*m_db, &error))
            skewed << skewText(s);
    }
    clocks->setText(skewed.join(QStringLiteral("; ")));
    clocks->setVisible(!skewed.isEmpty());
}

// Counts against the current time, so the timer can bring up a new number without any action in
// this window. Without a database the count is 0, which hides the label.
void frmMain::ShowReviewCount()
{
    showReviewCount(m_db ? review::waitingCount(*m_db, currentTime()) : 0);
}

// Takes the count from ShowReviewCount or straight from the open review dialog. 5 gives "5 to
// review" and 0 hides the label; a negative count shows a message, so that a failed read is not
// taken for an empty list.
void frmMain::showReviewCount(int n)
{
    auto* label = findChild<QLabel*>(QStringLiteral("lblReviewCount"));
    label->setText(n < 0 ? QStringLiteral("The review list cannot be read")
                         : QStringLiteral("%1 to review").arg(n));
    label->setVisible(n != 0);
}

// Members are destroyed before the QWidget base deletes its children. Without this call m_db would
// be gone while the tabs still had their sets open on it.
frmMain::~frmMain()
{
    // The tabs' sets refer to the database, so they go first.
    closeTabs();
}

// The tab objects stay in the window; UpdateRecordsets opens them again on the next database.
void frmMain::closeTabs()
{
    m_employeesTab->close();
    m_reportsTab->close();
    m_configurationTab->close();
    m_defaultsTab->close();
}

// Clean marks on the tabs that keep changes: nothing has been changed yet.
void frmMain::forgetTabChanges()
{
    m_configurationTab->forgetChanges();
    m_defaultsTab->forgetChanges();
}

// Creates the actions and connects them. Manual and Scheduling lead to the same methods as the
// Employees tab's signals, so both ways in behave alike.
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
    admin->addSeparator();
    mnuPayPeriods = named(admin->addAction(QStringLiteral("Close &Pay Period...")),
                          QStringLiteral("mnuPayPeriods"));
    mnuReview = named(admin->addAction(QStringLiteral("&Review...")), QStringLiteral("mnuReview"));

    connect(mnuNew, &QAction::triggered, this, &frmMain::NewDatabase);
    connect(mnuOpen, &QAction::triggered, this, &frmMain::OpenOtherDatabase);
    // Goes through close and so through closeEvent, which stores the window's place. Quitting the
    // application directly could skip that.
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
    connect(mnuManual, &QAction::triggered, this, &frmMain::OpenManual);
    connect(mnuScheduling, &QAction::triggered, this, &frmMain::OpenScheduling);
    connect(mnuMagswipe, &QAction::triggered, this, &frmMain::OpenMagswipe);
    connect(mnuPayPeriods, &QAction::triggered, this, &frmMain::OpenPayPeriods);
    connect(mnuReview, &QAction::triggered, this, &frmMain::OpenReview);
}

// Needs m_help and the tabs to exist. The Reports tab registers no hints.
void frmMain::connectHints()
{
    m_employeesTab->addHints(*m_help);
    m_configurationTab->addHints(*m_help);
    m_defaultsTab->addHints(*m_help);
    for (QWidget* w :
         {centralWidget(), static_cast<QWidget*>(fraMain), static_cast<QWidget*>(tabMain)})
        m_help->addEnder(w);
}

// The calls in this class pass an empty text, to take away the hint when the tab changes or the
// window closes.
void frmMain::ShowPopUpHelp(const QString& text, const QString& position)
{
    m_help->show(text, position);
}

// State 2 is maximized and 1 is minimized; any other value means a normal window. Only the normal
// window gets a stored size and position, as the first two cases return early.
void frmMain::restoreWindowPlace()
{
    const WindowPlace place(kApp);
    const int state = place.state();
    if (state == 2) {
        setWindowState(Qt::WindowMaximized);
        return;
    }
    if (state == 1) {
        setWindowState(Qt::WindowMinimized);
        return;
    }
    // Keeps a stored size from going below the minimum set in the constructor. It also has to come
    // before the move, whose centring uses the new width and height.
    resize(place.size(8490, 6200).expandedTo(minimumSize()));
    // Stands in for the screen when Qt reports no primary one.
    QRect screenRect(0, 0, 1024, 768);
    if (QScreen* s = QGuiApplication::primaryScreen())
        screenRect = s->availableGeometry();
    // The point handed over centres the window in the free screen area. With an area starting at 0
    // and 1920 wide and a window 800 wide, the left edge is 0 + (1920 - 800) / 2 = 560.
    move(place.topLeft({screenRect.left() + (screenRect.width() - width()) / 2,
                        screenRect.top() + (screenRect.height() - height()) / 2}));
}

void frmMain::saveWindowPlace()
{
    // Taken from the database in use, so a file picked in OpenOtherDatabase but then not accepted
    // is not the one remembered after closing.
    Settings::write(kApp, QStringLiteral("General"), QStringLiteral("FileName"), m_db->location());
    WindowPlace(kApp).save(this);
    Settings::write(kApp, QStringLiteral("TAB SELECTED"), QStringLiteral("Tab"),
                    QString::number(tabMain->currentIndex()));
}

// The place is stored before the event is accepted, while the window still has its state and size
// and m_db still exists.
void frmMain::closeEvent(QCloseEvent* e)
{
    ShowPopUpHelp(QString());
    saveWindowPlace();
    e->accept();
}

// The central widget has no layout, so this handler is what makes the frame follow the window.
void frmMain::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    QWidget* c = centralWidget();
    // Leaves 4 pixels free on each side, but never goes below the frame's wish unless the centre
    // itself is smaller. With a wish of 600, a centre 1000 wide gives 992, and a centre 500 wide
    // gives 600 cut back to 500.
    fraMain->resize(fraMain->sizeHint()
                        .expandedTo(QSize(c->width() - 8, c->height() - 8))
                        .boundedTo(c->size()));
    CenterFrame(fraMain, c);
    // The frame sits a little above the centre (100 units up), never above the top.
    fraMain->move(fraMain->x(), qMax(0, fraMain->y() - twipsToPixels(100)));
}

void frmMain::FormLoad()
{
    // Help counts as shown when nothing is stored; a stored text other than "1" turns it off.
    m_configurationTab->setHelpShown(Settings::read(kApp, QStringLiteral("Config"),
                                                    QStringLiteral("Show Help"),
                                                    QStringLiteral("1")) == QLatin1String("1"));
    restoreWindowPlace();
    show();
    frmSplash splash(this);
    splash.show();
    // Lets the window and splash paint now. The database reads that follow keep this thread busy,
    // and nothing would be drawn until they finished.
    QApplication::processEvents();

    ShowDatabase();
    // Text that is not a number becomes 0, the Reports tab. The range check below drops an index
    // that has no page.
    const int tab = Settings::read(kApp, QStringLiteral("TAB SELECTED"), QStringLiteral("Tab"),
                                   QStringLiteral("0"))
                        .toInt();
    // Qt emits no currentChanged when the index stays the same, so in that case TabSwitch is
    // called directly.
    if (tab >= 0 && tab < tabMain->count() && tab != tabMain->currentIndex())
        tabMain->setCurrentIndex(tab); // runs the tab switch
    else
        TabSwitch(tabMain->currentIndex());
    forgetTabChanges();
    splash.close();
}

// The Employees and Reports tabs are both opened before either result is tested, so a failure in
// one does not keep the others from opening. One message covers both.
void frmMain::UpdateRecordsets()
{
    const bool employees = m_employeesTab->open(*m_db);
    const bool reports = m_reportsTab->open(*m_db);
    m_configurationTab->open(*m_db);
    m_defaultsTab->open(*m_db);
    if (!employees || !reports)
        nShowMessage(QStringLiteral("The database could not be read.\n\n") + m_db->lastErrorText(),
                     QStringLiteral("Error"), kInform, this);
}

void frmMain::UpdateForm()
{
    UpdateTab();
}

// Refreshes only the tab on view. The others are brought up to date when TabSwitch enters them,
// which saves reading data nobody is looking at.
void frmMain::UpdateTab()
{
    switch (tabMain->currentIndex()) {
    case kReportsTab:
        m_reportsTab->UpdateReportsTab();
        break;
    case kEmployeesTab:
        m_employeesTab->UpdateEmployeeTab();
        break;
    case kConfigurationTab:
        m_configurationTab->UpdateConfigurationTab();
        break;
    case kDefaultsTab:
        m_defaultsTab->UpdateDefaultsTab();
        break;
    default:
        break;
    }
}

// index is the tab being entered. Qt reports the change after it has happened, so the answers
// below decide whether edits are saved, not whether the tab is left.
void frmMain::TabSwitch(int index)
{
    // Drops the Defaults tab's mark on entry, so the question about it can only come up on the way
    // to another tab.
    if (index == kDefaultsTab)
        m_defaultsTab->forgetChanges();
    if (m_configurationTab->isDirty()) {
        if (nShowMessage(
                QStringLiteral("Do you want to save the changes made to the Configuration Tab?"),
                kSaveTitle, kYesNo, this) == kAnswerFirst)
            m_configurationTab->SaveConfiguration();
        // Cleared after a no as well as a yes; otherwise the same question would return at every
        // later switch.
        m_configurationTab->forgetChanges();
    }
    if (m_defaultsTab->isDirty()) {
        if (nShowMessage(
                QStringLiteral("Do you want to save the changes made to the Defaults Tab?"),
                kSaveTitle, kYesNo, this) == kAnswerFirst)
            m_defaultsTab->SaveDefaults();
        m_defaultsTab->forgetChanges();
    }
    // Comes after the saves, so the tab being entered is refreshed with them already done.
    UpdateTab();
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
    // The dialog refuses to replace the file whose path it is given, so passing the location in
    // use protects the open database. Its sPath counts only when bResult is set.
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
    // Opened beside the current database, which is let go only in SwitchDatabase. A failure here
    // therefore leaves the window working as before.
    auto db = Database::open(dlg.sPath, account, &why, &failure);
    if (!db) {
        nShowMessage(QStringLiteral("The new database file could not be opened.  The current "
                                    "database stays open.\n\n") +
                         why,
                     QStringLiteral("Error!"), kInform, this);
        return;
    }
    // Written only once the new file has proved to open.
    Settings::write(kApp, QStringLiteral("General"), QStringLiteral("FileName"), dlg.sPath);
    SwitchDatabase(std::move(db));
}

void frmMain::OpenOtherDatabase()
{
    const DatabaseProfile profile = DatabaseProfile::admin();
    const QString chosen = FileDialog::getOpenFileName(this, profile.dialogTitle, startFolder(),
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
        // For a read-only file the reason is a full message by itself. For other failures it is
        // added below a general text, if there is one.
        nShowMessage(failure == OpenFailure::ReadOnly
                         ? why
                         : QStringLiteral("Cannot Locate Database or Database is read only.") +
                               (why.isEmpty() ? QString() : QStringLiteral("\n\n") + why),
                     QStringLiteral("Error!"), kInform, this);
        return;
    }
    // The password is asked of the chosen database, before anything of the current one is closed.
    if (!bAdminPasswordAccepted(*db, this))
        return; // the new file closes as db goes; the previous one stays in use
    SwitchDatabase(std::move(db));
}

// db must be an open database; both callers check that. The tabs are closed while the old database
// still exists, since the assignment to m_db destroys it. References to the old database are
// invalid from then on.
void frmMain::SwitchDatabase(std::unique_ptr<Database> db)
{
    closeTabs();
    m_db = std::move(db);
    ReaderPanel::setDatabase(m_db.get()); // the old connection is gone
    ShowDatabase();
    // Comes last, so that a mark set while the tabs were being filled does not count as an edit.
    forgetTabChanges();
}

// The configuration row is made sure of before the tabs are opened. If that fails the reason is
// shown, and the tabs are opened all the same.
void frmMain::ShowDatabase()
{
    QString why;
    if (!bEnsureConfigRow(*m_db, &why))
        nShowMessage(QStringLiteral("The configuration could not be created.\n\n") + why,
                     QStringLiteral("Error"), kInform, this);
    UpdateRecordsets();
    UpdateForm();
    ShowStationQueues();
    ShowReviewCount();
}

// ---- Other windows --------------------------------------------------------------------------

void frmMain::OpenManual()
{
    frmManual dlg(*m_db, this);
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.exec();
    // Asks again at once instead of leaving an old count in the status bar until the timer's next
    // minute.
    ShowReviewCount();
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

void frmMain::OpenPayPeriods()
{
    frmPayPeriod dlg(*m_db, this);
    dlg.exec();
    ShowReviewCount();
}

void frmMain::OpenReview()
{
    frmReview dlg(*m_db, this);
    // While the dialog is open its own counts go straight to the label; after it closes the
    // database is asked once more.
    connect(&dlg, &frmReview::countChanged, this, &frmMain::showReviewCount);
    dlg.exec();
    ShowReviewCount();
}
