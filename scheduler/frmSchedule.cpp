// The scheduler window's shell (tab changes, Save, Cancel, closing, settings) and its Shift
// Templates tab. Kept together a little past the usual size because the shell's prompts and the
// template editor share the edit state and the error lock, and reading them side by side is how
// one checks that no way out of the tab loses an edit; the Day and Employees tabs live in
// frmScheduleDay.cpp.
#include "frmSchedule.h"

#include "EnterChain.h"
#include "ListHelpers.h"
#include "Named.h"
#include "Placement.h"
#include "Settings.h"
#include "TypedInput.h"
#include "VMessage.h"
#include "WeekTab.h"
#include "frmSchedName.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>

namespace {

const QString kApp = QStringLiteral("Zelmadm");
const QString kWarning = QStringLiteral("Warning");
const QString kSaveTemplate = QStringLiteral("Do you want to save the current template?");
const QString kSaveSchedules = QStringLiteral("Do you want to save the current schedules?");
const QStringList kZooms = {QStringLiteral("8 hours"), QStringLiteral("16 hours"),
                            QStringLiteral("24 hours")};

QLineEdit* timeField(QWidget* parent, const QString& name)
{
    auto* e = named(new QLineEdit(parent), name);
    e->setInputMask(QStringLiteral("99:99;_"));
    e->setMaximumWidth(90);
    return e;
}

DateTime& heldAt(TimeFields& f, int i)
{
    return i == 0 ? f.from1 : i == 1 ? f.to1 : i == 2 ? f.from2 : f.to2;
}

} // namespace

frmSchedule::frmSchedule(Database& db, QWidget* parent)
    : QDialog(parent), m_db(db), m_store(db, this)
{
    setObjectName(QStringLiteral("frmSchedule"));
    setWindowTitle(QStringLiteral("Visual Scheduler"));
    setModal(true);

    tabSchedule = named(new QTabWidget(this), QStringLiteral("tabSchedule"));
    tabSchedule->addTab(buildTemplateTab(), QStringLiteral("Shift Templates"));
    tabSchedule->addTab(buildDayTab(), QStringLiteral("Day Schedule"));
    tabWeek = new WeekTab(m_store);
    tabSchedule->addTab(tabWeek, QStringLiteral("Week Schedule"));
    tabSchedule->addTab(buildReportsTab(), QStringLiteral("Reports"));
    tabSchedule->addTab(buildEmployeesTab(), QStringLiteral("Employees"));

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tabSchedule, 1);
    lay->addWidget(buildRow());
    connectPrintButtons();

    connect(tabSchedule, &QTabWidget::currentChanged, this, &frmSchedule::tabChanged);
    connect(tabWeek, &WeekTab::refresh, this, &frmSchedule::UpdateTab);
    connect(tabWeek, &WeekTab::dayRequested, this, &frmSchedule::openDayAt);

    const QVariant n = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM UserInfo"));
    m_refused = n.toInt() > kMaxEmployees;
    readSettings();
    if (!m_refused)
        UpdateTab();
    m_loading = false;
    if (!m_refused)
        UpdateTab();
}

frmSchedule::~frmSchedule()
{
    // Hiding the dialog on its way out moves the focus off the cell editor; the window
    // behind the week tab's signals is gone by then.
    tabWeek->blockSignals(true);
}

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
    chkHours->setChecked(true);
    cmdSave->setEnabled(false);
    cmdCancel->setEnabled(false);
    cmdPrint->setEnabled(false);
    cboSchedules->setMinimumContentsLength(14);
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
    connect(cboTZoom, &QComboBox::activated, this,
            [this] { zoomChanged(picTemplate, cboTZoom, hscHrs, lblTCol); });
    connect(cboZoom, &QComboBox::activated, this,
            [this] { zoomChanged(picTable, cboZoom, hscHours, lblCol); });
    connect(cboSchedules, &QComboBox::activated, this, &frmSchedule::cboSchedules_Click);
    return row;
}

QWidget* frmSchedule::buildTemplateTab()
{
    auto* page = named(new QWidget, QStringLiteral("tabTemplates"));
    lblSched = named(new QLabel(QStringLiteral("Schedule"), page), QStringLiteral("lblSched"));
    lstSchedules = named(new QListWidget(page), QStringLiteral("lstSchedules"));
    cmdNew = named(new QPushButton(QStringLiteral("&New"), page), QStringLiteral("cmdNew"));
    cmdDelete =
        named(new QPushButton(QStringLiteral("&Delete"), page), QStringLiteral("cmdDelete"));
    lblETemp = named(new QLabel(page), QStringLiteral("lblETemp"));
    txtTempName = named(new QLineEdit(page), QStringLiteral("txtTempName"));
    txtTempName->setMaxLength(20);
    lstDays = named(new QListWidget(page), QStringLiteral("lstDays"));
    mebTFrom1 = timeField(page, QStringLiteral("mebTFrom1"));
    mebTTo1 = timeField(page, QStringLiteral("mebTTo1"));
    mebTFrom2 = timeField(page, QStringLiteral("mebTFrom2"));
    mebTTo2 = timeField(page, QStringLiteral("mebTTo2"));
    picTemplate = named(new ScheduleGrid(page), QStringLiteral("picTemplate"));
    picTemplate->setRowHeight(22);
    picTemplate->setVisibleRows(7);
    picTemplate->setMatrix(&m_tmpl.matrix);
    lblTCol = named(new HourCaptions(QStringLiteral("lblTCol"), page), QStringLiteral("fraTCol"));
    hscHrs = named(new QScrollBar(Qt::Horizontal, page), QStringLiteral("hscHrs"));
    picTemplate->setHourBar(hscHrs);
    for (QPushButton* b : {cmdNew, cmdDelete})
        b->setAutoDefault(false);

    auto* g = new QGridLayout(page);
    g->addWidget(lblSched, 0, 0);
    g->addWidget(lstSchedules, 1, 0, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdNew);
    buttons->addWidget(cmdDelete);
    g->addLayout(buttons, 4, 0);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(lblETemp);
    nameRow->addWidget(txtTempName, 1);
    g->addLayout(nameRow, 0, 1);
    g->addWidget(lblTCol, 1, 1);
    g->addWidget(picTemplate, 2, 1);
    g->addWidget(hscHrs, 3, 1);
    auto* fields = new QGridLayout;
    fields->addWidget(lstDays, 0, 0, 4, 1);
    const QString heads[] = {QStringLiteral("From:"), QStringLiteral("To:"),
                             QStringLiteral("From:"), QStringLiteral("To:")};
    const QString labelNames[] = {QStringLiteral("lblTFrom1"), QStringLiteral("lblTTo1"),
                                  QStringLiteral("lblTFrom2"), QStringLiteral("lblTTo2")};
    QLineEdit* boxes[] = {mebTFrom1, mebTTo1, mebTFrom2, mebTTo2};
    for (int i = 0; i < 4; ++i) {
        fields->addWidget(named(new QLabel(heads[i], page), labelNames[i]), i / 2, 1 + 2 * (i % 2));
        fields->addWidget(boxes[i], i / 2, 2 + 2 * (i % 2));
    }
    fields->setColumnStretch(5, 1);
    lstDays->setMaximumHeight(lstDays->fontMetrics().height() * 8);
    lstDays->setMaximumWidth(120);
    g->addLayout(fields, 4, 1, 2, 1);
    g->setColumnStretch(1, 1);
    g->setRowStretch(5, 1);
    lstSchedules->setMaximumWidth(170);

    connect(lstSchedules, &QListWidget::itemClicked, this, &frmSchedule::lstSchedules_Click);
    connect(lstSchedules, &QListWidget::itemActivated, this, &frmSchedule::lstSchedules_Click);
    connect(lstDays, &QListWidget::currentRowChanged, this, &frmSchedule::lstDays_Click);
    connect(cmdNew, &QPushButton::clicked, this, &frmSchedule::cmdNew_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmSchedule::cmdDelete_Click);
    connect(txtTempName, &QLineEdit::editingFinished, this, &frmSchedule::txtTempName_LostFocus);
    for (int i = 0; i < 4; ++i)
        connect(boxes[i], &QLineEdit::editingFinished, this, [this, i] { templateFieldLeft(i); });
    connect(hscHrs, &QScrollBar::valueChanged, this, [this](int h) {
        picTemplate->setFirstHour(h);
        lblTCol->setHeaders(h, picTemplate->visibleHours(), m_twentyFour);
    });
    picTemplate->pressFilter = [this](int row) {
        if (m_tmpl.mode == TemplateMode::None ||
            (m_tmpl.state == ShiftError && row != picTemplate->errorRow()))
            return false;
        commitOpenEdit();
        return true;
    };
    connect(picTemplate, &ScheduleGrid::pressed, this, &frmSchedule::templatePressed);
    connect(picTemplate, &ScheduleGrid::dragged, this, [this] { fillTemplateFields(); });
    connect(picTemplate, &ScheduleGrid::released, this, &frmSchedule::templateReleased);
    setTabOrder(mebTFrom1, mebTTo1);
    setTabOrder(mebTTo1, mebTFrom2);
    setTabOrder(mebTFrom2, mebTTo2);
    setTabOrder(mebTTo2, lstDays);
    new EnterChain(
        {mebTFrom1, mebTTo1, mebTFrom2, mebTTo2}, lstDays, [this](int i) { templateFieldLeft(i); },
        this);
    return page;
}

void frmSchedule::readSettings()
{
    const WindowPlace place(kApp, QStringLiteral("Scheduler_"));
    const QSize size = place.size(8490, 5895).expandedTo(minimumSizeHint());
    resize(size);
    QPoint centre;
    if (QWidget* owner = parentWidget()) {
        const QRect g = owner->window()->frameGeometry();
        centre = QPoint(g.left() + (g.width() - size.width()) / 2,
                        g.top() + (g.height() - size.height()) / 2);
    }
    move(place.topLeft(centre));

    bool ok = false;
    int tab = Settings::read(kApp, QStringLiteral("TAB SELECTED"), QStringLiteral("Scheduler_Tab"))
                  .toInt(&ok);
    if (!ok || tab < 0 || tab >= tabSchedule->count() || !tabSchedule->isTabEnabled(tab))
        tab = TabTemplates;
    m_switching = true;
    tabSchedule->setCurrentIndex(tab);
    m_switching = false;
    m_currentTab = tab;
}

void frmSchedule::writeSettings()
{
    WindowPlace(kApp, QStringLiteral("Scheduler_")).savePlace(this);
    Settings::write(kApp, QStringLiteral("TAB SELECTED"), QStringLiteral("Scheduler_Tab"),
                    QString::number(tabSchedule->currentIndex()));
}

void frmSchedule::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_refused && !m_closed)
        QTimer::singleShot(0, this, [this] {
            nShowMessage(QStringLiteral("Too many employees in the database."),
                         QStringLiteral("Error"), kInform, this);
            m_closed = true;
            QDialog::reject();
        });
}

void frmSchedule::reject()
{
    if (m_closed || m_refused) {
        m_closed = true;
        QDialog::reject();
        return;
    }
    commitOpenEdit();
    // Only the current tab can hold edits: the others were settled when it was left.
    if (!settleTab(m_currentTab, true))
        return; // the store said why; the edits stay for another try
    writeSettings();
    m_closed = true;
    QDialog::reject();
}

// ---- Tab changes, Save and Cancel -------------------------------------------------------

void frmSchedule::tabChanged(int tab)
{
    if (m_switching)
        return;
    const int left = m_currentTab;
    commitOpenEdit();
    if (!settleTab(left, false)) {
        // The save failed: stay with the edits.
        m_switching = true;
        tabSchedule->setCurrentIndex(left);
        m_switching = false;
        UpdateTab();
        return;
    }
    m_currentTab = tab;
    QApplication::processEvents();
    prepareTab(tab);
    UpdateTab();
}

bool frmSchedule::settleTab(int tab, bool closing)
{
    if (tab == TabTemplates) {
        // A template still in error is offered too on closing, so it is never lost unasked.
        if (m_tmpl.state != Changed && !(closing && m_tmpl.state == ShiftError))
            return true;
        if (nShowMessage(kSaveTemplate, kWarning, kYesNo, this) == kAnswerFirst)
            return saveTemplate();
        m_tmpl.state = Unchanged;
        return true;
    }
    if (tab == TabDay) {
        if (m_day.state != Changed && !(closing && m_day.state == ShiftError))
            return true;
        if (nShowMessage(kSaveSchedules, kWarning, kYesNo, this) == kAnswerFirst)
            return m_store.MatrixToSchedule(m_day);
        m_day.state = Unchanged;
        if (!closing)
            SetUpDayTable();
        return true;
    }
    if (tab == TabWeek) {
        if (tabWeek->view().state != Changed)
            return true;
        if (!tabWeek->askSave())
            return false;
        if (tabWeek->view().state == Unchanged && !closing && !tabWeek->view().sunday.isNoTime())
            tabWeek->SetUpWeekTable();
        return true;
    }
    if (tab == TabReports)
        restoreAllEntry();
    return true;
}

void frmSchedule::prepareTab(int tab)
{
    if (tab == TabTemplates) {
        m_tmpl.mode = TemplateMode::None;
        ClearTemplate();
    } else if (tab == TabDay) {
        if ((m_tmpl.state == Saved || tabWeek->view().state == Saved) && !m_day.date.isNoTime())
            SetUpDayTable();
    } else if (tab == TabWeek) {
        // The week follows the day tab's date; after a save elsewhere it is read again.
        const DateTime& week = tabWeek->view().sunday;
        if (!m_day.date.isNoTime() && (week.isNoTime() || week != dWeekStartDate(m_day.date))) {
            tabWeek->txtWeekDate->setText(txtDate->text());
            tabWeek->txtWeekDate_LostFocus();
        } else if ((m_tmpl.state == Saved || m_day.state == Saved) && tabWeek->loaded()) {
            tabWeek->SetUpWeekTable();
        }
    } else if (tab == TabReports) {
        prepareReportsTab();
    }
}

bool frmSchedule::cmdSave_Click()
{
    commitOpenEdit();
    bool ok = true;
    if (m_currentTab == TabTemplates && m_tmpl.state == Changed) {
        ok = saveTemplate();
    } else if (m_currentTab == TabDay && m_day.state == Changed) {
        ok = m_store.MatrixToSchedule(m_day);
    } else if (m_currentTab == TabWeek && tabWeek->view().state == Changed) {
        ok = tabWeek->save();
    }
    UpdateTab();
    return ok;
}

void frmSchedule::cmdCancel_Click()
{
    if (m_currentTab == TabTemplates) {
        m_tmpl.mode = TemplateMode::None;
        m_tmpl.state = Unchanged;
        ClearTemplate();
    } else if (m_currentTab == TabDay) {
        clearDayView();
        txtDate->clear();
        lblDay->clear();
    } else if (m_currentTab == TabWeek) {
        tabWeek->cancel();
    }
    UpdateTab();
}

void frmSchedule::UpdateTab()
{
    switch (tabSchedule->currentIndex()) {
    case TabTemplates:
        UpdateTemplateTab();
        break;
    case TabDay:
        UpdateDayScheduleTab();
        break;
    case TabWeek:
        UpdateWeekScheduleTab();
        break;
    case TabReports:
        UpdateReportsTab();
        break;
    case TabEmployees:
        UpdateEmployeesTab();
        break;
    default:
        break;
    }
    cmdSavePdf->setVisible(tabSchedule->currentIndex() == TabReports);
}

void frmSchedule::commitOpenEdit()
{
    // A field the user typed into and has not left yet counts as left.
    QLineEdit* tmpl[] = {mebTFrom1, mebTTo1, mebTFrom2, mebTTo2};
    QLineEdit* day[] = {mebFrom1, mebTo1, mebFrom2, mebTo2};
    for (int i = 0; i < 4; ++i) {
        if (tmpl[i]->isModified())
            templateFieldLeft(i);
        if (day[i]->isModified())
            dayFieldLeft(i);
    }
    if (txtTempName->isModified())
        txtTempName_LostFocus();
    tabWeek->commitEdit();
}

void frmSchedule::lockTabs(bool locked)
{
    // While a row holds too many shifts nothing may reload the views, so every other tab
    // waits.
    for (int t : {int(TabTemplates), int(TabDay), int(TabWeek), int(TabReports), int(TabEmployees)})
        if (t != tabSchedule->currentIndex())
            tabSchedule->setTabEnabled(t, !locked);
    m_locked = locked;
}

QString frmSchedule::timeText(const DateTime& t) const
{
    return m_twentyFour ? QStringLiteral("%1:%2")
                              .arg(t.hour(), 2, 10, QLatin1Char('0'))
                              .arg(t.minute(), 2, 10, QLatin1Char('0'))
                        : DateFormat::hhmmAmPm(t);
}

std::optional<DateTime> frmSchedule::fieldTime(const QString& text) const
{
    return parseTimeOfDay(text, m_twentyFour ? ClockForm::TwentyFour : ClockForm::TwelveHour);
}

void frmSchedule::setTimeFormat(bool twentyFour)
{
    commitOpenEdit();
    m_twentyFour = twentyFour;
    const QString mask = twentyFour ? QStringLiteral("99:99;_") : QStringLiteral("99:99 >AA;_");
    for (QLineEdit* e :
         {mebTFrom1, mebTTo1, mebTFrom2, mebTTo2, mebFrom1, mebTo1, mebFrom2, mebTo2})
        e->setInputMask(mask);
    fillTemplateFields();
    fillDayFields();
    lblTCol->setHeaders(hscHrs->value(), picTemplate->visibleHours(), m_twentyFour);
    lblCol->setHeaders(hscHours->value(), picTable->visibleHours(), m_twentyFour);
    UpdateTab();
}

void frmSchedule::zoomChanged(ScheduleGrid* grid, QComboBox* box, QScrollBar* bar,
                              HourCaptions* captions)
{
    if (m_loading)
        return;
    grid->setZoom(box->currentIndex());
    bar->setMaximum(kHours - grid->visibleHours());
    bar->setPageStep(grid->visibleHours());
    grid->setFirstHour(bar->value());
    captions->setHeaders(bar->value(), grid->visibleHours(), m_twentyFour);
    grid->update();
}

void frmSchedule::emptyFields(QLineEdit* const fields[4], TimeFields& held, bool enable)
{
    held = TimeFields{};
    for (int i = 0; i < 4; ++i) {
        fields[i]->clear();
        fields[i]->setModified(false);
        fields[i]->setEnabled(enable);
    }
}

void frmSchedule::fillFields(QLineEdit* const fields[4], TimeFields& held, const QuarterMatrix& m,
                             int row)
{
    held = PutTimeInTextField(m, row, kHours);
    for (int i = 0; i < 4; ++i) {
        const DateTime& t = heldAt(held, i);
        fields[i]->setText(t.isNoTime() ? QString() : timeText(t));
        fields[i]->setModified(false);
    }
}

bool frmSchedule::applyField(QLineEdit* field, DateTime& held)
{
    field->setModified(false);
    const std::optional<DateTime> t = fieldTime(field->text());
    if (!t) {
        held = DateTime::noTime();
        return false;
    }
    if (*t == held)
        return false;
    held = *t;
    return true;
}

// ---- Shift Templates ----------------------------------------------------------------------

void frmSchedule::UpdateTemplateTab()
{
    if (m_loading) {
        m_tmpl.mode = TemplateMode::None;
        m_tmpl.state = Unchanged;
    }
    cmdPrint->hide();
    cboZoom->hide();
    cboSchedules->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{chkHours, cboTZoom, cmdSave, cmdCancel})
        w->show();
    if (!(m_tmpl.state == Saved && !m_loading) && lstSchedules->count() == 0)
        FillTemplateList();
    if (cboTZoom->count() == 0) {
        cboTZoom->addItems(kZooms);
        cboTZoom->setCurrentIndex(0);
        hscHrs->setRange(0, kHours - picTemplate->visibleHours());
        hscHrs->setPageStep(picTemplate->visibleHours());
    }
    lblTCol->setHeaders(hscHrs->value(), picTemplate->visibleHours(), m_twentyFour);
    if (m_tmpl.mode == TemplateMode::None && lstDays->count() == 0) {
        const QSignalBlocker b(lstDays);
        lstDays->addItems(SetDays());
        lstDays->setCurrentRow(-1);
    }
    QLineEdit* fields[] = {mebTFrom1, mebTTo1, mebTFrom2, mebTTo2};
    if (m_loading) {
        cmdDelete->setEnabled(false);
        cmdSave->setEnabled(false);
        cmdCancel->setEnabled(false);
        emptyFields(fields, m_tmplHeld, false);
        lblETemp->hide();
        txtTempName->hide();
        return;
    }
    const bool error = m_tmpl.state == ShiftError;
    if (error && !m_locked) {
        m_lockedDay = lstDays->currentRow();
        m_lockedTemplate = lstSchedules->currentRow();
    }
    lstDays->setEnabled(!error);
    lstSchedules->setEnabled(!error);
    cmdNew->setEnabled(!error);
    if (!error && m_locked) {
        const QSignalBlocker b1(lstDays);
        const QSignalBlocker b2(lstSchedules);
        lstDays->setCurrentRow(m_lockedDay);
        lstSchedules->setCurrentRow(m_lockedTemplate);
    }
    lockTabs(error);
    picTemplate->setAcceptInput(m_tmpl.mode != TemplateMode::None);
    switch (m_tmpl.mode) {
    case TemplateMode::None:
        cmdDelete->setEnabled(false);
        m_tmpl.state = Unchanged;
        emptyFields(fields, m_tmplHeld, false);
        lblETemp->hide();
        txtTempName->hide();
        break;
    case TemplateMode::Creating:
    case TemplateMode::Editing:
        cmdDelete->setEnabled(m_tmpl.mode == TemplateMode::Editing && !error);
        lblETemp->setText(m_tmpl.mode == TemplateMode::Creating
                              ? QStringLiteral("Creating Template")
                              : QStringLiteral("Editing Template"));
        lblETemp->show();
        if (!txtTempName->isModified())
            txtTempName->setText(m_tmpl.name);
        txtTempName->setEnabled(m_tmpl.mode == TemplateMode::Editing && !error);
        txtTempName->show();
        for (QLineEdit* f : fields)
            f->setEnabled(lstDays->currentRow() >= 0);
        break;
    }
    cmdSave->setEnabled(m_tmpl.state == Changed);
    cmdCancel->setEnabled(m_tmpl.state == Changed || m_tmpl.state == ShiftError);
}

void frmSchedule::FillTemplateList()
{
    const QSignalBlocker b(lstSchedules);
    lstSchedules->clear();
    m_listTemplates = m_store.templates(true);
    for (const TemplateEntry& t : m_listTemplates)
        lstSchedules->addItem(t.name);
    lstSchedules->setCurrentRow(-1);
    for (int i = 0; i < m_listTemplates.size(); ++i)
        if (m_tmpl.mode == TemplateMode::Editing && m_listTemplates[i].id == m_tmpl.id)
            lstSchedules->setCurrentRow(i);
}

void frmSchedule::lstSchedules_Click()
{
    const int i = lstSchedules->currentRow();
    if (i < 0 || i >= m_listTemplates.size())
        return;
    commitOpenEdit();
    if (m_tmpl.state == Changed) {
        if (nShowMessage(kSaveTemplate, kWarning, kYesNo, this) == kAnswerFirst) {
            const int picked = m_listTemplates[i].id;
            if (!saveTemplate()) {
                UpdateTab();
                return;
            }
            // The list was read again; pick the same template in it.
            for (int j = 0; j < m_listTemplates.size(); ++j)
                if (m_listTemplates[j].id == picked) {
                    const QSignalBlocker b(lstSchedules);
                    lstSchedules->setCurrentRow(j);
                }
        } else {
            m_tmpl.state = Unchanged;
        }
    }
    const int row = lstSchedules->currentRow();
    if (row < 0 || row >= m_listTemplates.size())
        return;
    m_store.loadTemplate(m_tmpl, m_listTemplates[row].id);
    if (m_tmpl.name.isEmpty())
        m_tmpl.name = m_listTemplates[row].name;
    picTemplate->setErrorRow(-1);
    hscHrs->setValue(0);
    picTemplate->update();
    txtTempName->setModified(false);
    fillTemplateFields();
    UpdateTab();
}

void frmSchedule::lstDays_Click()
{
    QLineEdit* fields[] = {mebTFrom1, mebTTo1, mebTFrom2, mebTTo2};
    const int day = lstDays->currentRow();
    if (day < 0) {
        emptyFields(fields, m_tmplHeld, false);
        return;
    }
    fillFields(fields, m_tmplHeld, m_tmpl.matrix, day);
    if (m_tmpl.mode != TemplateMode::None)
        for (QLineEdit* f : fields)
            f->setEnabled(true);
}

void frmSchedule::fillTemplateFields()
{
    QLineEdit* fields[] = {mebTFrom1, mebTTo1, mebTFrom2, mebTTo2};
    const int day = lstDays->currentRow();
    if (day < 0) {
        emptyFields(fields, m_tmplHeld, mebTFrom1->isEnabled());
        return;
    }
    fillFields(fields, m_tmplHeld, m_tmpl.matrix, day);
}

void frmSchedule::ClearTemplate()
{
    InitMatrix(m_tmpl.matrix, kHours + 1, 7);
    picTemplate->setErrorRow(-1);
    hscHrs->setValue(0);
    const QSignalBlocker b(lstSchedules);
    lstSchedules->setCurrentRow(-1);
    lstSchedules->clearSelection();
    picTemplate->update();
}

void frmSchedule::templateFieldLeft(int field)
{
    QLineEdit* fields[] = {mebTFrom1, mebTTo1, mebTFrom2, mebTTo2};
    if (!applyField(fields[field], heldAt(m_tmplHeld, field)))
        return;
    const int day = lstDays->currentRow();
    if (day < 0 || m_tmpl.mode == TemplateMode::None)
        return;
    if (!TextToMatrix(day, m_tmpl.matrix, m_tmplHeld))
        return;
    // Typed times give at most two shifts, which also ends an error on this day.
    if (m_tmpl.state == ShiftError && picTemplate->errorRow() == day)
        picTemplate->setErrorRow(-1);
    if (m_tmpl.state != ShiftError || picTemplate->errorRow() < 0)
        m_tmpl.state = Changed;
    picTemplate->update();
    UpdateTab();
}

void frmSchedule::templatePressed(int row)
{
    if (lstDays->count() > row) {
        const QSignalBlocker b(lstDays);
        lstDays->setCurrentRow(row);
    }
    fillTemplateFields();
    if (m_tmpl.state != ShiftError)
        m_tmpl.state = Changed;
    UpdateTab();
}

void frmSchedule::gridReleased(ScheduleGrid* grid, EditState& state, int row, int shifts)
{
    // Two shifts at most make a plain change; a third one is shown and locks the row.
    if (shifts <= 2) {
        state = Changed;
        grid->setErrorRow(-1);
    } else {
        nShowMessage(QStringLiteral("There can only be 2 shifts per day"), QStringLiteral("Error"),
                     kInform, this);
        state = ShiftError;
        grid->setErrorRow(row);
    }
}

void frmSchedule::templateReleased(int row, int shifts)
{
    gridReleased(picTemplate, m_tmpl.state, row, shifts);
    fillTemplateFields();
    UpdateTab();
}

bool frmSchedule::saveTemplate()
{
    const bool creating = m_tmpl.mode == TemplateMode::Creating;
    if (!m_store.MatrixToTable(m_tmpl))
        return false;
    FillTemplateList();
    if (creating) {
        cboSchedules->clear();
        FillScheduleCombo();
    }
    return true;
}

void frmSchedule::cmdNew_Click()
{
    commitOpenEdit();
    if (m_tmpl.state == Changed) {
        if (nShowMessage(kSaveTemplate, kWarning, kYesNo, this) == kAnswerFirst) {
            if (!saveTemplate()) {
                UpdateTab();
                return;
            }
        } else {
            m_tmpl.state = Unchanged;
        }
    }
    QString name;
    if (!bAskNewTemplateName(this, m_store, name)) {
        m_tmpl.mode = TemplateMode::None;
        ClearTemplate();
        UpdateTab();
        return;
    }
    ClearTemplate();
    SchedulePersistence::newTemplate(m_tmpl, name);
    txtTempName->setModified(false);
    fillTemplateFields();
    UpdateTab();
}

void frmSchedule::cmdDelete_Click()
{
    if (m_tmpl.mode != TemplateMode::Editing)
        return;
    const int users = m_store.nTemplateUsers(m_tmpl.id);
    if (nShowMessage(SchedulePersistence::sDeleteQuestion(m_tmpl.name, users), kWarning, kYesNo,
                     this) != kAnswerFirst)
        return;
    if (!m_store.deleteTemplate(m_tmpl))
        return;
    m_tmpl.mode = TemplateMode::None;
    m_tmpl.state = Unchanged;
    ClearTemplate();
    cboSchedules->clear();
    FillScheduleCombo();
    lstSchedules->clear();
    m_listTemplates.clear();
    UpdateTab();
}

void frmSchedule::txtTempName_LostFocus()
{
    if (!txtTempName->isModified())
        return;
    txtTempName->setModified(false);
    const QString typed = txtTempName->text();
    if (m_tmpl.mode == TemplateMode::Editing && typed != m_tmpl.name &&
        m_store.renameTemplate(m_tmpl, typed)) {
        FillTemplateList();
        cboSchedules->clear();
        FillScheduleCombo();
    }
    txtTempName->setText(m_tmpl.name);
}
