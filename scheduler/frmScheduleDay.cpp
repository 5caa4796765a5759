// The scheduler's Day Schedule and Employees tabs.
#include "frmSchedule.h"

#include "Clock.h"
#include "EnterChain.h"
#include "Named.h"
#include "VMessage.h"
#include "WeekTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>

namespace {

// The mask accepts digits around a fixed colon and shows an empty place as an underscore. It sets
// no limit on hours or minutes, so 99:99 passes it; the text is judged later, when dayFieldLeft
// hands it to applyField.
QLineEdit* timeField(QWidget* parent, const QString& name)
{
    auto* e = named(new QLineEdit(parent), name);
    e->setInputMask(QStringLiteral("99:99;_"));
    e->setMaximumWidth(90);
    return e;
}

} // namespace

// Creates the day tab's widgets, ties the grid to m_day.matrix and connects the signals. No
// schedule is read here; the first UpdateDayScheduleTab outside loading does that by way of
// txtDate_LostFocus.
QWidget* frmSchedule::buildDayTab()
{
    auto* page = named(new QWidget, QStringLiteral("tabDay"));
    txtDate = named(new QLineEdit(page), QStringLiteral("txtDate"));
    txtDate->setMaximumWidth(110);
    cmdPreviousDay =
        named(new QPushButton(QStringLiteral("<<"), page), QStringLiteral("cmdPreviousDay"));
    cmdNextDay = named(new QPushButton(QStringLiteral(">>"), page), QStringLiteral("cmdNextDay"));
    lblDay = named(new QLabel(page), QStringLiteral("lblDay"));
    lblDay->setMinimumWidth(90);
    lstNames = named(new QListWidget(page), QStringLiteral("lstNames"));
    vscNames = named(new QScrollBar(Qt::Vertical, page), QStringLiteral("vscNames"));
    picTable = named(new ScheduleGrid(page), QStringLiteral("picTable"));
    lblCol = named(new HourCaptions(QStringLiteral("lblCol"), page), QStringLiteral("fraCol"));
    hscHours = named(new QScrollBar(Qt::Horizontal, page), QStringLiteral("hscHours"));
    mebFrom1 = timeField(page, QStringLiteral("mebFrom1"));
    mebTo1 = timeField(page, QStringLiteral("mebTo1"));
    mebFrom2 = timeField(page, QStringLiteral("mebFrom2"));
    mebTo2 = timeField(page, QStringLiteral("mebTo2"));
    // Push buttons in a QDialog are auto-default, so without this Enter in the date box or a time
    // field could press one and step the day.
    for (QPushButton* b : {cmdPreviousDay, cmdNextDay})
        b->setAutoDefault(false);

    // The names list and the grid share one row height, so a name sits beside its own row.
    const int rowHeight = std::max(18, lstNames->fontMetrics().height() + 4);
    // The row height and row count are set before picTable's height is copied to lstNames and
    // vscNames below; the other way round the three could differ in height.
    picTable->setRowHeight(rowHeight);
    picTable->setVisibleRows(kVisibleNames + 1.0 / 3);
    // The grid gets a pointer, not values, so it works on the same matrix that the time fields and
    // the save use. clearDayView and SetUpDayTable hand it over again after changing the matrix.
    picTable->setMatrix(&m_day.matrix);
    picTable->setHourBar(hscHours);
    lstNames->setUniformItemSizes(true);
    // The list has no scroll bar of its own: it holds just the names of the current page, and
    // vscNames moves names and grid together.
    lstNames->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstNames->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstNames->setFrameShape(QFrame::NoFrame);
    lstNames->setSpacing(0);
    lstNames->setFixedHeight(picTable->height());
    lstNames->setFixedWidth(170);
    lstNames->setStyleSheet(QStringLiteral("QListWidget::item { padding: 0px; margin: 0px; }"));
    vscNames->setFixedHeight(picTable->height());
    vscNames->setPageStep(5);
    vscNames->setRange(0, 0);

    auto* g = new QGridLayout(page);
    auto* top = new QHBoxLayout;
    top->addWidget(named(new QLabel(QStringLiteral("Date"), page), QStringLiteral("lblDate")));
    top->addWidget(txtDate);
    top->addWidget(cmdPreviousDay);
    top->addWidget(cmdNextDay);
    top->addSpacing(12);
    top->addWidget(named(new QLabel(QStringLiteral("Day"), page), QStringLiteral("Label1")));
    top->addSpacing(6);
    top->addWidget(lblDay);
    top->addStretch(1);
    g->addLayout(top, 0, 0, 1, 3);
    g->addWidget(named(new QLabel(QStringLiteral("Name"), page), QStringLiteral("lblName")), 1, 0);
    g->addWidget(lblCol, 1, 2);
    g->addWidget(lstNames, 2, 0, Qt::AlignTop);
    g->addWidget(vscNames, 2, 1, Qt::AlignTop);
    g->addWidget(picTable, 2, 2, Qt::AlignTop);
    g->addWidget(hscHours, 3, 2);
    auto* fields = new QHBoxLayout;
    const QString heads[] = {QStringLiteral("From:"), QStringLiteral("To:"),
                             QStringLiteral("From:"), QStringLiteral("To:")};
    const QString labelNames[] = {QStringLiteral("Label5"), QStringLiteral("Label3"),
                                  QStringLiteral("Label4"), QStringLiteral("Label2")};
    QLineEdit* boxes[] = {mebFrom1, mebTo1, mebFrom2, mebTo2};
    for (int i = 0; i < 4; ++i) {
        fields->addWidget(named(new QLabel(heads[i], page), labelNames[i]));
        fields->addWidget(boxes[i]);
    }
    fields->addStretch(1);
    g->addLayout(fields, 4, 0, 1, 3);
    g->setColumnStretch(2, 1);
    g->setRowStretch(5, 1);
    g->setHorizontalSpacing(2);

    // editingFinished comes on Enter and again when the focus leaves. The modified flag lets
    // through only text the user typed; setText clears it, which is why code that sets a date
    // calls txtDate_LostFocus itself.
    connect(txtDate, &QLineEdit::editingFinished, this, [this] {
        if (txtDate->isModified())
            txtDate_LostFocus();
    });
    connect(cmdPreviousDay, &QPushButton::clicked, this, [this] { stepDay(-1); });
    connect(cmdNextDay, &QPushButton::clicked, this, [this] { stepDay(1); });
    connect(lstNames, &QListWidget::currentRowChanged, this, &frmSchedule::lstNames_Click);
    connect(vscNames, &QScrollBar::valueChanged, this, &frmSchedule::vscNames_Change);
    connect(hscHours, &QScrollBar::valueChanged, this, [this](int h) {
        picTable->setFirstHour(h);
        lblCol->setHeaders(h, picTable->visibleHours(), m_twentyFour);
    });
    // The index i is the field's place in the order from1, to1, from2, to2. dayFieldLeft builds
    // its arrays in the same order, so the two must change together.
    for (int i = 0; i < 4; ++i)
        connect(boxes[i], &QLineEdit::editingFinished, this, [this, i] { dayFieldLeft(i); });
    // Answers whether a press on a grid row may start an edit. It may not when no day is loaded,
    // when the row lies below the last employee, or when another row is in error. For an accepted
    // press an open field edit is settled first, so that typed times are dealt with before the
    // mouse changes the row.
    picTable->pressFilter = [this](int row) {
        if (!m_dayLoaded || row >= m_day.employees.size() ||
            (m_day.state == ShiftError && row != picTable->errorRow()))
            return false;
        commitOpenEdit();
        return true;
    };
    connect(picTable, &ScheduleGrid::pressed, this, &frmSchedule::dayPressed);
    // During a drag just the four fields follow the matrix; the state and the buttons wait for
    // dayReleased.
    connect(picTable, &ScheduleGrid::dragged, this, [this] { fillDayFields(); });
    connect(picTable, &ScheduleGrid::released, this, &frmSchedule::dayReleased);
    setTabOrder(mebFrom1, mebTo1);
    setTabOrder(mebTo1, mebFrom2);
    setTabOrder(mebFrom2, mebTo2);
    setTabOrder(mebTo2, lstNames);
    new EnterChain(
        {mebFrom1, mebTo1, mebFrom2, mebTo2}, lstNames, [this](int i) { dayFieldLeft(i); }, this);
    return page;
}

QWidget* frmSchedule::buildEmployeesTab()
{
    auto* page = named(new QWidget, QStringLiteral("tabEmployees"));
    lstENames = named(new QListWidget(page), QStringLiteral("lstENames"));
    // Several employees can be selected, and assignPicked then gives the template to all of them
    // in one go.
    lstENames->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cboOddWeek = named(new QComboBox(page), QStringLiteral("cboOddWeek"));
    cboEvenWeek = named(new QComboBox(page), QStringLiteral("cboEvenWeek"));
    // Without a selection there is nobody to assign to; UpdateEmployeesTab enables both lists once
    // a name is selected.
    cboOddWeek->setEnabled(false);
    cboEvenWeek->setEnabled(false);
    auto* g = new QGridLayout(page);
    g->addWidget(named(new QLabel(QStringLiteral("Employees"), page), QStringLiteral("Label9")), 0,
                 0);
    g->addWidget(lstENames, 1, 0, 5, 1);
    g->addWidget(
        named(new QLabel(QStringLiteral("First Week Template"), page), QStringLiteral("Label10")),
        1, 1);
    g->addWidget(cboOddWeek, 2, 1);
    g->addWidget(
        named(new QLabel(QStringLiteral("Second Week Template"), page), QStringLiteral("Label11")),
        3, 1);
    g->addWidget(cboEvenWeek, 4, 1);
    g->setRowStretch(5, 1);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);
    // The lists show the assignment of the employee at the current position.
    connect(lstENames, &QListWidget::itemSelectionChanged, this, &frmSchedule::UpdateTab);
    // Ctrl with an arrow key moves the current position without changing the selection, so the
    // selection signal alone would leave the template lists showing the previous employee.
    connect(lstENames, &QListWidget::currentRowChanged, this, &frmSchedule::UpdateTab);
    // Only a pick by the user assigns; the program's own selections go through setCurrentIndex.
    connect(cboOddWeek, &QComboBox::activated, this, [this](int i) { assignPicked(1, i); });
    connect(cboEvenWeek, &QComboBox::activated, this, [this](int i) { assignPicked(2, i); });
    return page;
}

// ---- Day Schedule -------------------------------------------------------------------------

void frmSchedule::UpdateDayScheduleTab()
{
    cboTZoom->hide();
    cmdPrint->hide();
    for (QWidget* w :
         std::initializer_list<QWidget*>{chkHours, cboZoom, cboSchedules, cmdSave, cmdCancel})
        w->show();
    // The zoom list is filled on the first refresh only, so later refreshes keep the user's
    // choice. The scroll range ends at kHours less the visible hours, which puts the last hour at
    // the right edge when scrolled fully.
    if (cboZoom->count() == 0) {
        cboZoom->addItems(
            {QStringLiteral("8 hours"), QStringLiteral("16 hours"), QStringLiteral("24 hours")});
        cboZoom->setCurrentIndex(0);
        hscHours->setRange(0, kHours - picTable->visibleHours());
        hscHours->setPageStep(picTable->visibleHours());
    }
    lblCol->setHeaders(hscHours->value(), picTable->visibleHours(), m_twentyFour);
    QLineEdit* fields[] = {mebFrom1, mebTo1, mebFrom2, mebTo2};
    // The first visit waits until m_loading is off. The flag is cleared before anything else
    // because txtDate_LostFocus below calls UpdateTab, which can come back into this method and
    // would otherwise start the first visit again.
    if (m_dayFirstShow && !m_loading) {
        m_dayFirstShow = false;
        m_day.state = Unchanged;
        m_dayEmployee = -1;
        emptyFields(fields, m_dayHeld, false);
        if (cboSchedules->count() == 0)
            FillScheduleCombo();
        if (m_day.date.isNoTime()) {
            txtDate->setText(DateFormat::shortDate(currentTime()));
            txtDate_LostFocus();
            return; // that refreshed the tab
        }
    }
    const bool error = m_day.state == ShiftError;
    // The current row is noted only while m_locked is still off, so later refreshes during the
    // same error do not overwrite it.
    if (error && !m_locked)
        m_lockedDay = lstNames->currentRow();
    // While a row is in error, the date, the names and the template filter are out of reach. The
    // user can correct that row or press Cancel, which stays enabled below, while Save does not.
    for (QWidget* w : std::initializer_list<QWidget*>{txtDate, lstNames, cboSchedules,
                                                      cmdPreviousDay, cmdNextDay})
        w->setEnabled(!error);
    lockTabs(error);
    // This can turn m_dayLoaded off but never on; SetUpDayTable is what turns it on after a load
    // that found employees.
    const bool loadedNow = m_dayLoaded && !m_day.date.isNoTime() && !m_day.employees.isEmpty();
    m_dayLoaded = loadedNow;
    picTable->setAcceptInput(m_dayLoaded);
    cmdSave->setEnabled(m_day.state == Changed);
    cmdCancel->setEnabled(m_day.state == Changed || error);
    // The buttons were just set from the old state, so they are switched off again here once the
    // state is reset.
    if (!m_dayLoaded) {
        m_day.state = Unchanged;
        emptyFields(fields, m_dayHeld, false);
        cmdSave->setEnabled(false);
        cmdCancel->setEnabled(false);
    } else {
        for (QLineEdit* f : fields)
            f->setEnabled(m_dayEmployee >= 0);
    }
}

// Returns true when the caller may replace the day's data and false only when saving failed.
// Answering No resets the state but leaves the edited matrix in place, so a caller that goes on
// has to reload or clear the view. A day in ShiftError passes without a question.
bool frmSchedule::askSaveDay()
{
    if (m_day.state != Changed)
        return true;
    if (nShowMessage(QStringLiteral("Do you want to save the current schedules?"),
                     QStringLiteral("Warning"), kYesNo, this) == kAnswerFirst)
        return m_store.MatrixToSchedule(m_day);
    m_day.state = Unchanged;
    return true;
}

// The one way to change the day, whether the date was typed, stepped to, or came from the week or
// reports tab. The order matters: settle the open edit, offer to save under the old date, and only
// then read the new date and load it.
void frmSchedule::txtDate_LostFocus()
{
    txtDate->setModified(false);
    commitOpenEdit();
    if (!askSaveDay()) {
        // Not stored: the edits stay on the date they belong to.
        txtDate->setText(DateFormat::shortDate(m_day.date));
        UpdateTab();
        return;
    }
    const std::optional<DateTime> date = typedDate(txtDate->text());
    if (!date) {
        // No date, no view: nothing can be saved against a date nobody chose.
        clearDayView();
        lblDay->clear();
        UpdateTab();
        return;
    }
    // m_day still carried the old date while askSaveDay ran; set any earlier, the edits would be
    // stored under the new day.
    m_day.date = *date;
    // The weekday is lowered by one because dayName is given an index from 0: a dayOfWeek of 1
    // asks for name 0.
    lblDay->setText(DateFormat::dayName(date->dayOfWeek() - 1));
    SetUpDayTable();
    UpdateTab();
}

// Counts from the date of the loaded day, not from the text in the box. With no day loaded there
// is nothing to count from and the click does nothing.
void frmSchedule::stepDay(int days)
{
    if (m_day.date.isNoTime())
        return;
    txtDate->setText(DateFormat::shortDate(m_day.date.addDays(days)));
    txtDate_LostFocus();
}

// Puts the view in its "no day" state, which the other methods recognise by a date of noTime. The
// data is emptied before the scroll bars move, since a move can call vscNames_Change, which then
// finds no names to list.
void frmSchedule::clearDayView()
{
    m_day.date = DateTime::noTime();
    m_day.employees.clear();
    m_day.matrix.resize(0);
    m_day.changed.clear();
    m_day.state = Unchanged;
    m_dayLoaded = false;
    m_dayEmployee = -1;
    picTable->setErrorRow(-1);
    picTable->setMatrix(&m_day.matrix);
    hscHours->setValue(0);
    vscNames->setRange(0, 0);
    vscNames->setValue(0);
    lstNames->clear();
    QLineEdit* fields[] = {mebFrom1, mebTo1, mebFrom2, mebTo2};
    emptyFields(fields, m_dayHeld, false);
}

// Loads m_day for its date and the current filter, and drops any selection, error row and edits.
// Callers must have settled unsaved changes with askSaveDay first.
void frmSchedule::SetUpDayTable()
{
    const DateTime date = m_day.date;
    // The store reads its filter from this member, so it has to be set before ScheduleToMatrix.
    m_store.filterTemplateId = m_filter;
    m_day.date = date;
    // A failed load is treated as a day without employees: m_dayLoaded turns false below and the
    // grid takes no input.
    if (!m_store.ScheduleToMatrix(m_day))
        m_day.employees.clear();
    m_day.state = Unchanged;
    m_dayEmployee = -1;
    picTable->setErrorRow(-1);
    picTable->setMatrix(&m_day.matrix);
    m_dayLoaded = !m_day.date.isNoTime() && !m_day.employees.isEmpty();
    // The last scroll position that still fills the page. If kVisibleNames were 10, 13 employees
    // would give 3, and 7 employees would give 0, meaning no scrolling.
    const int last = std::max(0, int(m_day.employees.size()) - kVisibleNames);
    {
        // A shorter range can move the bar's value and emit valueChanged. The signal is held back
        // and vscNames_Change is called once below, which also covers the case where the value
        // stays the same but the names differ.
        const QSignalBlocker b(vscNames);
        vscNames->setRange(0, last);
    }
    vscNames_Change(vscNames->value());
    QLineEdit* fields[] = {mebFrom1, mebTo1, mebFrom2, mebTo2};
    emptyFields(fields, m_dayHeld, false);
}

void frmSchedule::PutNamesInList(int first)
{
    // Clearing and selecting would otherwise call lstNames_Click, which would reset m_dayEmployee
    // just because the list scrolled.
    const QSignalBlocker b(lstNames);
    lstNames->clear();
    const int rowHeight = picTable->rowHeight();
    for (int i = first; i < m_day.employees.size() && i < first + kVisibleNames; ++i) {
        auto* item = new QListWidgetItem(m_day.employees[i].name, lstNames);
        item->setSizeHint(QSize(10, rowHeight));
    }
    // Turns the employee's row into a list position: employee 12 with first at 10 is item 2, while
    // with first at 14 it gives -2, off the page, and no name is marked.
    const int shown = m_dayEmployee - first;
    lstNames->setCurrentRow(shown >= 0 && shown < lstNames->count() ? shown : -1);
    if (lstNames->currentRow() < 0)
        lstNames->clearSelection();
}

void frmSchedule::vscNames_Change(int first)
{
    // The fields stay with the employee they were filled from, wherever the list scrolls.
    picTable->setFirstRow(first);
    PutNamesInList(first);
}

// Makes the clicked name the employee being edited. The list holds one page, so the scroll
// position is added: item 3 with the bar at 10 is employee 13. No current item, or a row past the
// end, empties the fields.
void frmSchedule::lstNames_Click()
{
    QLineEdit* fields[] = {mebFrom1, mebTo1, mebFrom2, mebTo2};
    const int pos = lstNames->currentRow();
    const int row = vscNames->value() + pos;
    if (pos < 0 || row >= m_day.employees.size()) {
        m_dayEmployee = -1;
        emptyFields(fields, m_dayHeld, false);
        return;
    }
    m_dayEmployee = row;
    fillFields(fields, m_dayHeld, m_day.matrix, row);
    for (QLineEdit* f : fields)
        f->setEnabled(m_dayLoaded);
}

// Refills the four fields from the matrix after the grid has changed it; the opposite direction to
// dayFieldLeft.
void frmSchedule::fillDayFields()
{
    QLineEdit* fields[] = {mebFrom1, mebTo1, mebFrom2, mebTo2};
    if (m_dayEmployee < 0 || !m_day.matrix.hasRow(m_dayEmployee)) {
        emptyFields(fields, m_dayHeld, false);
        return;
    }
    fillFields(fields, m_dayHeld, m_day.matrix, m_dayEmployee);
}

// Carries one edited field into the matrix. applyField updates the held time for that field, then
// TextToMatrix writes the row from all four held times. If either returns false, the day is not
// marked as changed.
void frmSchedule::dayFieldLeft(int field)
{
    QLineEdit* fields[] = {mebFrom1, mebTo1, mebFrom2, mebTo2};
    DateTime* held[] = {&m_dayHeld.from1, &m_dayHeld.to1, &m_dayHeld.from2, &m_dayHeld.to2};
    if (!applyField(fields[field], *held[field]))
        return;
    const int row = m_dayEmployee;
    if (!m_dayLoaded || row < 0 || !m_day.matrix.hasRow(row))
        return;
    if (!TextToMatrix(row, m_day.matrix, m_dayHeld))
        return;
    // The row is flagged besides the day's overall state, so m_day records which employees were
    // edited.
    m_day.changed[std::size_t(row)] = 1;
    // New times typed for the row in error lift the error. This comes before the next test, which
    // then finds no error row and moves the state to Changed; an error on a different row keeps
    // ShiftError.
    if (m_day.state == ShiftError && picTable->errorRow() == row)
        picTable->setErrorRow(-1);
    if (m_day.state != ShiftError || picTable->errorRow() < 0)
        m_day.state = Changed;
    picTable->update(picTable->rowRect(row));
    UpdateTab();
}

// Starts a mouse edit: the pressed row becomes the current employee and is flagged as changed at
// once, before any drag. A standing error is not overwritten by Changed.
void frmSchedule::dayPressed(int row)
{
    m_dayEmployee = row;
    m_day.changed[std::size_t(row)] = 1;
    const int pos = row - vscNames->value();
    {
        const QSignalBlocker b(lstNames);
        // The grid is a third of a row taller than a page of names, so the pressed row may have no
        // item in the list; then no name is marked. With signals blocked, lstNames_Click cannot
        // reset m_dayEmployee in that case.
        lstNames->setCurrentRow(pos >= 0 && pos < lstNames->count() ? pos : -1);
    }
    fillDayFields();
    if (m_day.state != ShiftError)
        m_day.state = Changed;
    UpdateTab();
}

void frmSchedule::dayReleased(int row, int shifts)
{
    // Runs before the fields and the tab are refreshed, so that both show the row and state as
    // they are after the release.
    gridReleased(picTable, m_day.state, row, shifts);
    fillDayFields();
    UpdateTab();
}

void frmSchedule::FillScheduleCombo()
{
    // A filled list is left alone, so it must be emptied before this can pick up other templates.
    if (cboSchedules->count() > 0)
        return;
    const QSignalBlocker b(cboSchedules);
    m_filterTemplates = m_store.templates(false);
    cboSchedules->addItem(QStringLiteral("All"));
    int current = 0;
    for (int i = 0; i < m_filterTemplates.size(); ++i) {
        cboSchedules->addItem(m_filterTemplates[i].name);
        // Entry 0 is "All", so the template at index 2 sits at entry 3.
        if (m_filterTemplates[i].id == m_filter)
            current = i + 1;
    }
    // A filter whose template has gone shows everyone.
    if (current == 0)
        m_filter = 0;
    cboSchedules->setCurrentIndex(current);
}

void frmSchedule::cboSchedules_Click(int index)
{
    commitOpenEdit();
    // Both views share the filter, so both must be settled before it changes. If saving the day
    // fails, the week is not asked about, and m_filter keeps its value.
    if (!askSaveDay() || !tabWeek->askSave()) {
        FillScheduleCombo();
        UpdateTab();
        return;
    }
    if (m_day.state == Unchanged && !m_day.date.isNoTime())
        SetUpDayTable();
    // Set before the views are reloaded, because SetUpDayTable passes m_filter to the store. "All"
    // gives 0. The selected employee is dropped too, since the same row number can mean someone
    // else under another filter.
    m_filter = comboTemplateId(index);
    m_dayEmployee = -1;
    {
        const QSignalBlocker b(vscNames);
        vscNames->setValue(0);
    }
    picTable->setFirstRow(0);
    if (m_day.date.isNoTime())
        clearDayView();
    else
        SetUpDayTable();
    tabWeek->setFilter(m_filter);
    // A week that was never chosen has no Sunday and is not loaded; it gets the filter only.
    if (!tabWeek->view().sunday.isNoTime())
        tabWeek->SetUpWeekTable();
    UpdateTab();
}

// ---- Week Schedule ------------------------------------------------------------------------

void frmSchedule::UpdateWeekScheduleTab()
{
    for (QWidget* w : std::initializer_list<QWidget*>{chkHours, cboZoom, cboTZoom, cmdPrint})
        w->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{cboSchedules, cmdSave, cmdCancel})
        w->show();
    if (!m_loading)
        FillScheduleCombo();
    // The filter goes in before the tab refreshes, so whatever the refresh loads uses it. The
    // buttons are set afterwards, from the state the refresh leaves.
    tabWeek->setFilter(m_filter);
    tabWeek->UpdateWeekScheduleTab(m_loading);
    cmdSave->setEnabled(tabWeek->view().state == Changed);
    cmdCancel->setEnabled(tabWeek->view().state == Changed);
}

void frmSchedule::openDayAt(const DateTime& date)
{
    tabSchedule->setCurrentIndex(TabDay);
    // The tab change can be turned down, in which case m_currentTab is still the old tab and the
    // date must not be touched.
    if (m_currentTab != TabDay)
        return; // the week's edits could not be settled
    txtDate->setText(DateFormat::shortDate(date));
    txtDate_LostFocus();
}

// ---- Employees ----------------------------------------------------------------------------

void frmSchedule::UpdateEmployeesTab()
{
    QWidget* rowControls[] = {cmdSave,  cmdCancel,    cmdPrint, cboZoom,
                              cboTZoom, cboSchedules, chkHours};
    for (QWidget* w : rowControls)
        w->hide();
    // The names are read once. Item n of the list is m_employees[n], an order that
    // SelectTempInCombos and assignPicked rely on.
    if (lstENames->count() == 0) {
        const QSignalBlocker b(lstENames);
        m_employees = m_store.employeeList(0);
        for (const SchedEmployee& e : m_employees)
            lstENames->addItem(e.name);
        lstENames->setCurrentRow(-1);
        lstENames->clearSelection();
    }
    const bool any = !lstENames->selectedItems().isEmpty();
    cboOddWeek->setEnabled(any);
    cboEvenWeek->setEnabled(any);
    if (any) {
        // The lists are refilled at each refresh with a selection, so template changes show up.
        // Filling comes first because the selection is looked up in m_comboTemplates.
        FillTempCombos();
        SelectTempInCombos();
    }
}

void frmSchedule::FillTempCombos()
{
    m_comboTemplates = m_store.templates(false);
    for (QComboBox* c : {cboOddWeek, cboEvenWeek}) {
        const QSignalBlocker b(c);
        c->clear();
        // The blank first entry stands for no template, so entry n belongs to m_comboTemplates[n -
        // 1].
        c->addItem(QString());
        for (const TemplateEntry& t : m_comboTemplates)
            c->addItem(t.name);
    }
}

void frmSchedule::SelectTempInCombos()
{
    const int row = lstENames->currentRow();
    if (row < 0 || row >= m_employees.size())
        return;
    // By identifier, not by the start of the name: "Day" must not stand for "Day Shift".
    auto indexOf = [this](int id) {
        // Returns the entry, one above the index because of the blank one. An id of 0, or one
        // whose template is not in the list, gives the blank entry.
        for (int i = 0; i < m_comboTemplates.size(); ++i)
            if (id != 0 && m_comboTemplates[i].id == id)
                return i + 1;
        return 0;
    };
    const QSignalBlocker b1(cboOddWeek);
    const QSignalBlocker b2(cboEvenWeek);
    cboOddWeek->setCurrentIndex(indexOf(m_employees[row].week1));
    cboEvenWeek->setCurrentIndex(indexOf(m_employees[row].week2));
}

// Gives the picked template to all selected employees for week 1 or 2. Entry 3 is
// m_comboTemplates[2]; the blank entry gives id 0, which takes the assignment away.
void frmSchedule::assignPicked(int week, int index)
{
    QStringList ids;
    for (int i = 0; i < lstENames->count(); ++i)
        if (lstENames->item(i)->isSelected() && i < m_employees.size())
            ids << m_employees[i].userId;
    if (ids.isEmpty())
        return;
    const int id =
        index <= 0 || index > m_comboTemplates.size() ? 0 : m_comboTemplates[index - 1].id;
    m_store.assignTemplate(ids, week, id);
    // Read back what was stored, in the list's order, so the lists show the truth.
    m_employees = m_store.employeeList(0);
    // The loaded day and week were read before the assignment, so each is read again if it has a
    // date.
    if (!m_day.date.isNoTime())
        SetUpDayTable();
    if (!tabWeek->view().sunday.isNoTime())
        tabWeek->SetUpWeekTable();
    UpdateTab();
}
