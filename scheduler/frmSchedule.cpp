// The scheduler window's shell: its tabs, the row below them, tab changes, Save, Cancel,
// closing and its settings.
#include "frmSchedule.h"

#include "DayTab.h"
#include "ListHelpers.h"
#include "Named.h"
#include "Placement.h"
#include "ScheduleEmployeesTab.h"
#include "ScheduleReportsTab.h"
#include "Settings.h"
#include "TemplateTab.h"
#include "VMessage.h"
#include "WeekTab.h"
#include "WholeNames.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>

namespace {

// The application name that the window place and the chosen tab are stored under; both reading and
// writing must use the same one.
const QString kApp = QStringLiteral("Zelmadm");

} // namespace

frmSchedule::frmSchedule(Database& db, QWidget* parent)
    : QDialog(parent), m_db(db), m_store(db, this)
{
    setObjectName(QStringLiteral("frmSchedule"));
    setWindowTitle(QStringLiteral("Visual Scheduler"));
    setModal(true);

    // The tabs are made without a parent, and addTab() hands them to tabSchedule, which then owns
    // them. The order of the addTab() calls must match TabTemplates, TabDay and TabEmployees,
    // which are used as tab indexes.
    tabSchedule = named(new QTabWidget(this), QStringLiteral("tabSchedule"));
    tabTemplates = new TemplateTab(m_store, m_shared);
    tabDay = new DayTab(m_store, m_shared);
    tabWeek = new WeekTab(m_store, m_shared);
    tabReports = new ScheduleReportsTab(m_store, m_shared);
    tabEmployees = new ScheduleEmployeesTab(m_store);
    tabSchedule->addTab(tabTemplates, QStringLiteral("Shift Templates"));
    tabSchedule->addTab(tabDay, QStringLiteral("Day Schedule"));
    tabSchedule->addTab(tabWeek, QStringLiteral("Week Schedule"));
    tabSchedule->addTab(tabReports, QStringLiteral("Reports"));
    tabSchedule->addTab(tabEmployees, QStringLiteral("Employees"));

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tabSchedule, 1);
    lay->addWidget(buildRow());

    // Connected only now, because the first tab added already emits currentChanged, and
    // tabChanged() needs all the tabs and the button row.
    connect(tabSchedule, &QTabWidget::currentChanged, this, &frmSchedule::tabChanged);
    for (HourGridTab* t : std::initializer_list<HourGridTab*>{tabTemplates, tabDay})
        connect(t, &HourGridTab::refresh, this, &frmSchedule::UpdateTab);
    connect(tabTemplates, &TemplateTab::templatesChanged, this, &frmSchedule::templatesChanged);
    connect(tabWeek, &WeekTab::refresh, this, &frmSchedule::UpdateTab);
    connect(tabWeek, &WeekTab::dayRequested, this, &frmSchedule::openDayAt);
    connect(tabReports, &ScheduleReportsTab::sourceWanted, this, &frmSchedule::reportSource);
    connect(tabReports, &ScheduleReportsTab::typeChanged, this, &frmSchedule::reportSource);
    // The day tab follows the printed date.
    connect(tabReports, &ScheduleReportsTab::dateLeft, tabDay, &DayTab::showDate);
    connect(tabEmployees, &ScheduleEmployeesTab::assigned, this, &frmSchedule::assigned);

    // Exactly kMaxEmployees is still accepted. Above it the tabs are not refreshed, and
    // showEvent() tells the user and closes the window.
    const QVariant n = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM UserInfo"));
    m_refused = n.toInt() > kMaxEmployees;
    readSettings();
    if (!m_refused)
        UpdateTab();
    // The tab is refreshed twice. While m_loading is set, UpdateTab() leaves out the template list
    // and lockTabs(); the second call, with it cleared, makes up for both.
    m_loading = false;
    if (!m_refused)
        UpdateTab();
}

frmSchedule::~frmSchedule()
{
    // Hiding the dialog on its way out moves the focus off a field or the cell editor; the
    // window behind the tabs' signals is gone by then.
    for (int i = 0; i < tabSchedule->count(); ++i)
        tabSchedule->widget(i)->blockSignals(true);
}

const TemplateEditor& frmSchedule::templateEditor() const
{
    return tabTemplates->editor();
}

const DayView& frmSchedule::dayView() const
{
    return tabDay->view();
}

int frmSchedule::dayEmployee() const
{
    return tabDay->employee();
}

bool frmSchedule::dayLoaded() const
{
    return tabDay->loaded();
}

// A cast across from the widget to its other base, which needs dynamic_cast. The callers use the
// result without a test, so each page put into tabSchedule must also be a SchedulerTab.
SchedulerTab* frmSchedule::tab(int index) const
{
    return dynamic_cast<SchedulerTab*>(tabSchedule->widget(index));
}

// Makes the controls of all the tabs at once; UpdateTab() then shows those the current tab uses.
QWidget* frmSchedule::buildRow()
{
    auto* row = named(new QWidget(this), QStringLiteral("fraButtons"));
    cmdSave = named(new QPushButton(QStringLiteral("&Save"), row), QStringLiteral("cmdSave"));
    cmdCancel = named(new QPushButton(QStringLiteral("&Cancel"), row), QStringLiteral("cmdCancel"));
    cmdPrint = named(new QPushButton(QStringLiteral("&Print"), row), QStringLiteral("cmdPrint"));
    cmdSavePdf =
        named(new QPushButton(QStringLiteral("Save as PDF…"), row), QStringLiteral("cmdSavePdf"));
    cboTZoom = named(new QComboBox(row), QStringLiteral("cboTZoom"));
    cboZoom = named(new QComboBox(row), QStringLiteral("cboZoom"));
    chkHours =
        named(new QCheckBox(QStringLiteral("24 hour standard"), row), QStringLiteral("chkHours"));
    cboSchedules = named(new QComboBox(row), QStringLiteral("cboSchedules"));
    cmdExit = named(new QPushButton(QStringLiteral("E&xit"), row), QStringLiteral("cmdExit"));
    // Set before toggled is connected, so setTimeFormat() does not run and m_shared.twentyFour is
    // not written. The two must therefore agree from the start.
    chkHours->setChecked(true);
    cmdSave->setEnabled(false);
    cmdCancel->setEnabled(false);
    cmdPrint->setEnabled(false);
    cboSchedules->setMinimumContentsLength(14);
    // In a dialog push buttons are auto-default unless told otherwise, and Enter in a field could
    // then press one of them.
    for (QPushButton* b : {cmdSave, cmdCancel, cmdPrint, cmdSavePdf, cmdExit})
        b->setAutoDefault(false);

    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : std::initializer_list<QWidget*>{cmdSave, cmdCancel, cmdPrint, cmdSavePdf,
                                                      cboTZoom, cboZoom, chkHours, cboSchedules})
        h->addWidget(w);
    h->addStretch(1);
    h->addWidget(cmdExit);

    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &frmSchedule::cmdCancel_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmSchedule::reject);
    connect(chkHours, &QCheckBox::toggled, this, &frmSchedule::setTimeFormat);
    // activated comes only from the user's choice, so filling the list in UpdateTab() does not set
    // a zoom.
    connect(cboTZoom, &QComboBox::activated, this, [this](int zoom) {
        if (!m_loading)
            tabTemplates->setZoom(zoom);
    });
    connect(cboZoom, &QComboBox::activated, this, [this](int zoom) {
        if (!m_loading)
            tabDay->setZoom(zoom);
    });
    connect(cboSchedules, &QComboBox::activated, this, &frmSchedule::cboSchedules_Click);
    connect(cmdPrint, &QPushButton::clicked, tabReports, &ScheduleReportsTab::cmdPrint_Click);
    connect(cmdSavePdf, &QPushButton::clicked, tabReports, &ScheduleReportsTab::cmdSavePdf_Click);
    return row;
}

void frmSchedule::readSettings()
{
    const WindowPlace place(kApp, QStringLiteral("Scheduler_"));
    // A stored size smaller than the controls need is enlarged to the minimum.
    const QSize size = place.size(8490, 5895).expandedTo(minimumSizeHint());
    resize(size);
    // Despite its name this is the top left corner that centres the window over its owner: an
    // owner at 100, 1000 wide, and a window 600 wide give 100 + 400 / 2 = 300. Without an owner it
    // stays at 0, 0.
    QPoint centre;
    if (QWidget* owner = parentWidget()) {
        const QRect g = owner->window()->frameGeometry();
        centre = QPoint(g.left() + (g.width() - size.width()) / 2,
                        g.top() + (g.height() - size.height()) / 2);
    }
    move(place.topLeft(centre));

    bool ok = false;
    int saved =
        Settings::read(kApp, QStringLiteral("TAB SELECTED"), QStringLiteral("Scheduler_Tab"))
            .toInt(&ok);
    // Text that is no number, an index outside the tabs (0 to 4 with the five added above) or a
    // disabled tab falls back to the templates.
    if (!ok || saved < 0 || saved >= tabSchedule->count() || !tabSchedule->isTabEnabled(saved))
        saved = TabTemplates;
    // m_switching keeps tabChanged() out, as no tab is being left and there is nothing to settle.
    // m_currentTab, which tabChanged() would have set, is therefore set by hand.
    m_switching = true;
    tabSchedule->setCurrentIndex(saved);
    m_switching = false;
    m_currentTab = saved;
}

void frmSchedule::writeSettings()
{
    WindowPlace(kApp, QStringLiteral("Scheduler_")).savePlace(this);
    // The tab is stored by its position, so a new order of tabs would make a stored number open a
    // different one.
    Settings::write(kApp, QStringLiteral("TAB SELECTED"), QStringLiteral("Scheduler_Tab"),
                    QString::number(tabSchedule->currentIndex()));
}

void frmSchedule::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The message waits for the event loop, so that it opens over a window already shown. m_closed
    // keeps a later show from starting it again.
    if (m_refused && !m_closed)
        QTimer::singleShot(0, this, [this] {
            nShowMessage(QStringLiteral("Too many employees in the database."),
                         QStringLiteral("Error"), kInform, this);
            m_closed = true;
            QDialog::reject();
        });
}

// The one way out for the Exit button, Escape and the window's close box, so edits are settled
// whichever is used.
void frmSchedule::reject()
{
    // A refused window has loaded nothing to settle, and it leaves the stored place and tab alone.
    if (m_closed || m_refused) {
        m_closed = true;
        QDialog::reject();
        return;
    }
    // Comes before the tabs are asked for their state, since text still in an open editor does not
    // count in it yet.
    commitOpenEdit();
    // Only the current tab can hold changed edits: the others were settled when it was left.
    // A row in error may wait on another tab while the Employees tab is open; it is offered too.
    for (int i = 0; i < tabSchedule->count(); ++i)
        if ((i == m_currentTab || tab(i)->editState() == ShiftError) && !tab(i)->settle(true))
            return; // the store said why; the edits stay for another try
    // Reached only when every tab asked has settled; a failed store leaves the window open and the
    // settings unwritten.
    writeSettings();
    m_closed = true;
    QDialog::reject();
}

// ---- Tab changes, Save and Cancel -------------------------------------------------------

void frmSchedule::tabChanged(int index)
{
    if (m_switching)
        return;
    // tabSchedule has already moved when the signal arrives, so m_currentTab is what still tells
    // which tab was left.
    const int left = m_currentTab;
    commitOpenEdit();
    if (!tab(left)->settle(false)) {
        // The save failed: stay with the edits.
        m_switching = true;
        // Going back emits currentChanged again; with m_switching set, that call returns at once
        // instead of settling a second time.
        tabSchedule->setCurrentIndex(left);
        m_switching = false;
        UpdateTab();
        return;
    }
    // Only a template report takes "All" off the row's template list.
    restoreAllEntry();
    m_currentTab = index;
    // Lets waiting events, such as painting the new page, run before prepare(). Their handlers may
    // ask for the current tab, so m_currentTab is set first.
    QApplication::processEvents();
    // Copied before prepare(), because the week tab takes its date from the day tab through
    // m_shared.
    m_shared.day = tabDay->view().date;
    m_shared.dayText = tabDay->dateText();
    // True when a tab other than the one entered is in the Saved state. After a save on the day
    // tab, entering the week tab finds it at index 1, and the week is read again.
    bool savedElsewhere = false;
    for (int i = 0; i < tabSchedule->count(); ++i)
        savedElsewhere = savedElsewhere || (i != index && tab(i)->editState() == Saved);
    tab(index)->prepare(savedElsewhere);
    UpdateTab();
}

bool frmSchedule::cmdSave_Click()
{
    commitOpenEdit();
    SchedulerTab* current = tab(m_currentTab);
    // A tab without changes counts as success and is not asked to save, so false means that a save
    // was tried and failed.
    const bool ok = current->editState() != Changed || current->save();
    UpdateTab();
    return ok;
}

void frmSchedule::cmdCancel_Click()
{
    tab(m_currentTab)->cancel();
    UpdateTab();
}

void frmSchedule::UpdateTab()
{
    SchedulerTab* current = tab(tabSchedule->currentIndex());
    const int uses = current->rowControls();
    // Pairs each control with the bit of rowControls() that shows it. The week tab answers
    // SaveCancel | Filter, so Save, Cancel and the template list show and the other five are
    // hidden.
    const std::pair<QWidget*, int> row[] = {
        {cmdSave, SchedulerTab::SaveCancel},  {cmdCancel, SchedulerTab::SaveCancel},
        {chkHours, SchedulerTab::TimeFormat}, {cboTZoom, SchedulerTab::TemplateZoom},
        {cboZoom, SchedulerTab::DayZoom},     {cboSchedules, SchedulerTab::Filter},
        {cmdPrint, SchedulerTab::Print},      {cmdSavePdf, SchedulerTab::Print}};
    for (const auto& [control, use] : row)
        control->setVisible(uses & use);
    // A zoom list is filled when it is first shown, so that it does not widen the window before.
    for (QComboBox* zoom : {cboTZoom, cboZoom})
        if (zoom->isVisibleTo(this) && zoom->count() == 0)
            zoom->addItems(HourGridTab::zoomEntries());
    if (uses & SchedulerTab::Print)
        cmdPrint->setEnabled(true);
    if ((uses & SchedulerTab::Filter) && !m_loading)
        FillScheduleCombo();
    current->refreshTab(m_loading);
    // Read after refreshTab(), so the buttons follow the state the refresh leaves behind. In
    // ShiftError Save is off but Cancel stays on as a way out, and the template list is off
    // because a new filter would reload the views.
    const EditState state = current->editState();
    cmdSave->setEnabled(state == Changed);
    cmdCancel->setEnabled(state == Changed || state == ShiftError);
    cboSchedules->setEnabled(state != ShiftError);
    if (!m_loading)
        lockTabs();
}

// Asks every tab, not just the current one. It has to run before anything that reads editState()
// or reloads a view, or the text being typed would be missed.
void frmSchedule::commitOpenEdit()
{
    for (int i = 0; i < tabSchedule->count(); ++i)
        tab(i)->commitEdit();
}

void frmSchedule::lockTabs()
{
    // While a row holds too many shifts nothing may reload the views, so the other tabs wait;
    // the Employees tab stays open, and from it only the tab in error can be gone back to.
    int inError = -1;
    for (int t = 0; t < tabSchedule->count(); ++t)
        if (tab(t)->editState() == ShiftError)
            inError = t;
    // The current tab and Employees are left as they are. With the day tab (1) in error, tabs 0, 2
    // and 3 are disabled; seen from Employees, tab 1 is the only other one open. With no error,
    // inError is -1 and all the others are enabled again.
    for (int t = 0; t < tabSchedule->count(); ++t)
        if (t != tabSchedule->currentIndex() && t != TabEmployees)
            tabSchedule->setTabEnabled(t, inError < 0 || t == inError);
    m_locked = inError >= 0;
}

void frmSchedule::setTimeFormat(bool twentyFour)
{
    // Committed before the switch, so that a time typed in the old format is also read in it.
    commitOpenEdit();
    m_shared.twentyFour = twentyFour;
    for (int i = 0; i < tabSchedule->count(); ++i)
        tab(i)->timeFormatChanged();
    UpdateTab();
}

void frmSchedule::openDayAt(const DateTime& date)
{
    // Runs tabChanged() before it returns, which settles the week and goes back to it when the
    // save fails; m_currentTab then shows whether the day tab was reached. If the day tab is
    // already open, no signal comes and the date is simply shown.
    tabSchedule->setCurrentIndex(TabDay);
    if (m_currentTab != TabDay)
        return; // the week's edits could not be settled
    tabDay->showDate(date);
}

void frmSchedule::assigned()
{
    tabDay->reload();
    // A week tab with no week picked has nothing to read again.
    if (!tabWeek->view().sunday.isNoTime())
        tabWeek->SetUpWeekTable();
    UpdateTab();
}

// ---- The row's template list --------------------------------------------------------------

void frmSchedule::FillScheduleCombo()
{
    // A filled list is left alone, so UpdateTab() can call this each time; templatesChanged()
    // empties it first to have it read again.
    if (cboSchedules->count() > 0)
        return;
    const QSignalBlocker b(cboSchedules);
    m_filterTemplates = m_store.templates(false);
    cboSchedules->addItem(QStringLiteral("All"));
    int current = 0;
    for (int i = 0; i < m_filterTemplates.size(); ++i) {
        cboSchedules->addItem(m_filterTemplates[i].name);
        // "All" takes entry 0, so the template at index i is entry i + 1. A current of 0 after the
        // loop means that no template matched the filter.
        if (m_filterTemplates[i].id == m_shared.filter)
            current = i + 1;
    }
    // A filter whose template has gone shows everyone.
    if (current == 0)
        m_shared.filter = 0;
    cboSchedules->setCurrentIndex(current);
    // Comes after the entry is chosen: it takes the tooltip from the current text, and the blocked
    // signals could not update it.
    showWholeNames(cboSchedules);
}

void frmSchedule::templatesChanged()
{
    cboSchedules->clear();
    FillScheduleCombo();
}

void frmSchedule::cboSchedules_Click(int index)
{
    commitOpenEdit();
    // The new filter reloads both the day and the week, so changes in either are offered for
    // saving first; a failure keeps the old filter.
    if (!tabDay->askSave() || !tabWeek->askSave()) {
        FillScheduleCombo();
        UpdateTab();
        return;
    }
    m_shared.filter = comboTemplateId(index);
    tabDay->filterChanged();
    // setFilter() only notes the id, which takes effect in SetUpWeekTable(). Without a week picked
    // it waits until one is.
    tabWeek->setFilter(m_shared.filter);
    if (!tabWeek->view().sunday.isNoTime())
        tabWeek->SetUpWeekTable();
    UpdateTab();
}

// Gives 0 for "All", for nothing chosen and for an index out of range. With three templates and
// "All" the list counts 4, so entry 2 is template 1; without "All" it counts 3, and entry 2 is
// template 2.
int frmSchedule::comboTemplateId(int index) const
{
    // "All" heads the list except while a template report is chosen.
    const int offset = cboSchedules->count() > m_filterTemplates.size() ? 1 : 0;
    const int i = index - offset;
    return i < 0 || i >= m_filterTemplates.size() ? 0 : m_filterTemplates[i].id;
}

void frmSchedule::removeAllEntry()
{
    // A list no longer than the templates has lost "All" already or is not filled yet; removing
    // entry 0 again would drop a real template.
    if (cboSchedules->count() <= m_filterTemplates.size())
        return;
    const QSignalBlocker b(cboSchedules);
    const int current = cboSchedules->currentIndex();
    cboSchedules->removeItem(0);
    // "All" chosen leaves no template chosen; any other entry stays chosen.
    cboSchedules->setCurrentIndex(current <= 0 ? -1 : current - 1);
}

void frmSchedule::restoreAllEntry()
{
    // Nothing to put back before the list is filled, or while "All" heads it.
    if (cboSchedules->count() == 0 || cboSchedules->count() > m_filterTemplates.size())
        return;
    const QSignalBlocker b(cboSchedules);
    // The way back from removeAllEntry(): nothing chosen becomes "All", and entry 2 becomes entry
    // 3, the same template.
    const int current = cboSchedules->currentIndex();
    cboSchedules->insertItem(0, QStringLiteral("All"));
    cboSchedules->setCurrentIndex(current < 0 ? 0 : current + 1);
}

void frmSchedule::reportSource()
{
    if (tabReports->settings().type == ReportType::Template)
        removeAllEntry();
    else
        restoreAllEntry();
    // Must follow the change to the list above, since comboTemplateId() works out from the list's
    // length whether "All" is in it.
    tabReports->setSource(comboTemplateId(cboSchedules->currentIndex()), m_shared.filter,
                          m_shared.twentyFour);
}
