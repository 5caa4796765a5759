/*
 * Shows the schedules of one day: employee names, an hour grid beside them and time fields for the
 * chosen employee, all fed from m_day. A new date goes through txtDate_LostFocus, which settles
 * unsaved edits before SetUpDayTable reads the day from the store. Work in the grid or the fields
 * marks its row in m_day.changed and makes the state Changed, unless a shift is in error.
 * m_dayEmployee is an index into all the day's employees, not a row of the visible list, and is -1
 * when none is chosen.
 */
#include "DayTab.h"

#include "Clock.h"
#include "Named.h"
#include "VMessage.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

// Starts with no date; refreshTab puts in today's at the first showing.
DayTab::DayTab(SchedulePersistence& store, const SchedulerShared& shared, QWidget* parent)
    : HourGridTab(store, shared, QStringLiteral("picTable"), QStringLiteral("lblCol"),
                  QStringLiteral("fraCol"), QStringLiteral("hscHours"),
                  {QStringLiteral("mebFrom1"), QStringLiteral("mebTo1"), QStringLiteral("mebFrom2"),
                   QStringLiteral("mebTo2")},
                  parent)
{
    setObjectName(QStringLiteral("tabDay"));
    txtDate = named(new QLineEdit(this), QStringLiteral("txtDate"));
    txtDate->setMaximumWidth(110);
    cmdPreviousDay =
        named(new QPushButton(QStringLiteral("<<"), this), QStringLiteral("cmdPreviousDay"));
    cmdNextDay = named(new QPushButton(QStringLiteral(">>"), this), QStringLiteral("cmdNextDay"));
    lblDay = named(new QLabel(this), QStringLiteral("lblDay"));
    lblDay->setMinimumWidth(90);
    lstNames = named(new QListWidget(this), QStringLiteral("lstNames"));
    vscNames = named(new QScrollBar(Qt::Vertical, this), QStringLiteral("vscNames"));
    // In a dialog, Enter in a field could otherwise press one of these and step the day.
    for (QPushButton* b : {cmdPreviousDay, cmdNextDay})
        b->setAutoDefault(false);

    // The names list and the grid share one row height, so a name sits beside its own row.
    const int rowHeight = std::max(18, lstNames->fontMetrics().height() + 4);
    m_grid->setRowHeight(rowHeight);
    m_grid->setVisibleRows(kVisibleNames + 1.0 / 3);
    m_grid->setMatrix(&m_day.matrix);
    lstNames->setUniformItemSizes(true);
    // The list holds only the names in view and does not scroll itself; vscNames moves it and the
    // grid together.
    lstNames->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstNames->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstNames->setFrameShape(QFrame::NoFrame);
    lstNames->setSpacing(0);
    lstNames->setFixedHeight(m_grid->height());
    lstNames->setFixedWidth(170);
    lstNames->setStyleSheet(QStringLiteral("QListWidget::item { padding: 0px; margin: 0px; }"));
    vscNames->setFixedHeight(m_grid->height());
    vscNames->setPageStep(5);
    vscNames->setRange(0, 0);

    auto* g = new QGridLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(named(new QLabel(QStringLiteral("Date"), this), QStringLiteral("lblDate")));
    top->addWidget(txtDate);
    top->addWidget(cmdPreviousDay);
    top->addWidget(cmdNextDay);
    top->addSpacing(12);
    top->addWidget(named(new QLabel(QStringLiteral("Day"), this), QStringLiteral("Label1")));
    top->addSpacing(6);
    top->addWidget(lblDay);
    top->addStretch(1);
    g->addLayout(top, 0, 0, 1, 3);
    g->addWidget(named(new QLabel(QStringLiteral("Name"), this), QStringLiteral("lblName")), 1, 0);
    g->addWidget(m_captions, 1, 2);
    g->addWidget(lstNames, 2, 0, Qt::AlignTop);
    g->addWidget(vscNames, 2, 1, Qt::AlignTop);
    g->addWidget(m_grid, 2, 2, Qt::AlignTop);
    g->addWidget(m_hourBar, 3, 2);
    auto* fields = new QHBoxLayout;
    const QString heads[] = {QStringLiteral("From:"), QStringLiteral("To:"),
                             QStringLiteral("From:"), QStringLiteral("To:")};
    const QString labelNames[] = {QStringLiteral("Label5"), QStringLiteral("Label3"),
                                  QStringLiteral("Label4"), QStringLiteral("Label2")};
    for (int i = 0; i < 4; ++i) {
        fields->addWidget(named(new QLabel(heads[i], this), labelNames[i]));
        fields->addWidget(m_fields[i]);
    }
    fields->addStretch(1);
    g->addLayout(fields, 4, 0, 1, 3);
    m_status->setObjectName(QStringLiteral("lblDayStatus"));
    g->addWidget(m_status, 5, 0, 1, 3);
    g->setColumnStretch(2, 1);
    g->setRowStretch(6, 1);
    g->setHorizontalSpacing(2);

    // editingFinished comes for Enter and again when the focus leaves, even to a question box. The
    // handler clears the modified flag first, so a typed date is handled once.
    connect(txtDate, &QLineEdit::editingFinished, this, [this] {
        if (txtDate->isModified())
            txtDate_LostFocus();
    });
    connect(cmdPreviousDay, &QPushButton::clicked, this, [this] { stepDay(-1); });
    connect(cmdNextDay, &QPushButton::clicked, this, [this] { stepDay(1); });
    connect(lstNames, &QListWidget::currentRowChanged, this, &DayTab::lstNames_Click);
    connect(vscNames, &QScrollBar::valueChanged, this, &DayTab::vscNames_Change);
    chainFields(lstNames);
}

QString DayTab::dateText() const
{
    return txtDate->text();
}

// setText does not emit editingFinished, so the handler is called directly. The date then takes
// the same path as a typed one, with the question about unsaved edits.
void DayTab::showDate(const DateTime& date)
{
    txtDate->setText(DateFormat::shortDate(date));
    txtDate_LostFocus();
}

// Unsaved edits are dropped without a question, so settle them before calling this.
void DayTab::reload()
{
    // A day left in error (for the Employees tab) is not read over.
    if (!m_day.date.isNoTime() && m_day.state != ShiftError)
        SetUpDayTable();
}

void DayTab::filterChanged()
{
    m_dayEmployee = -1;
    {
        // Unblocked, the scroll would refill the list with employees read under the old filter.
        const QSignalBlocker b(vscNames);
        vscNames->setValue(0);
    }
    m_grid->setFirstRow(0);
    if (m_day.date.isNoTime())
        clearDayView();
    else
        SetUpDayTable();
}

// False means the save did not succeed and the day must be kept. After No the edited matrix is
// still in m_day, only marked Unchanged, so the caller has to reload or clear it.
bool DayTab::askSave()
{
    if (m_day.state != Changed)
        return true;
    if (nShowMessage(QStringLiteral("Do you want to save the current schedules?"),
                     QStringLiteral("Warning"), kYesNo, this) == kAnswerFirst)
        return save();
    m_day.state = Unchanged;
    return true;
}

bool DayTab::settle(bool closing)
{
    // A day still in error is offered too on closing, so it is never lost unasked.
    if (m_day.state != Changed && !(closing && m_day.state == ShiftError))
        return true;
    if (nShowMessage(QStringLiteral("Do you want to save the current schedules?"),
                     QStringLiteral("Warning"), kYesNo, this) == kAnswerFirst)
        return save();
    m_day.state = Unchanged;
    // After No the grid still holds the dropped edits, so the stored day is read back unless the
    // tab is closing.
    if (!closing)
        SetUpDayTable();
    return true;
}

void DayTab::prepare(bool savedElsewhere)
{
    if (savedElsewhere && !m_day.date.isNoTime())
        SetUpDayTable();
}

bool DayTab::save()
{
    // When the fields do not settle, the store is not called.
    return fieldsSettled() && m_store.MatrixToSchedule(m_day);
}

void DayTab::cancel()
{
    clearDayView();
    txtDate->clear();
    lblDay->clear();
}

void DayTab::refreshTab(bool loading)
{
    showHeaders();
    // The flag drops before the date is set, because txtDate_LostFocus emits refresh, which may
    // lead back here.
    if (m_dayFirstShow && !loading) {
        m_dayFirstShow = false;
        m_day.state = Unchanged;
        m_dayEmployee = -1;
        emptyFields(false);
        if (m_day.date.isNoTime()) {
            txtDate->setText(DateFormat::shortDate(currentTime()));
            txtDate_LostFocus();
            return; // that refreshed the tab
        }
    }
    // While a shift is in error the date and names are locked, so the user stays with the row to
    // be corrected.
    const bool error = m_day.state == ShiftError;
    for (QWidget* w :
         std::initializer_list<QWidget*>{txtDate, lstNames, cmdPreviousDay, cmdNextDay})
        w->setEnabled(!error);
    m_dayLoaded = m_dayLoaded && !m_day.date.isNoTime() && !m_day.employees.isEmpty();
    m_grid->setAcceptInput(m_dayLoaded);
    if (!m_dayLoaded) {
        m_day.state = Unchanged;
        emptyFields(false);
    } else {
        enableFields(m_dayEmployee >= 0);
    }
}

void DayTab::txtDate_LostFocus()
{
    txtDate->setModified(false);
    // Comes before askSave: an edit applied later would miss its test for Changed and be lost in
    // the reload.
    commitEdit();
    if (!askSave()) {
        // Not stored: the edits stay on the date they belong to.
        txtDate->setText(DateFormat::shortDate(m_day.date));
        emit refresh();
        return;
    }
    const std::optional<DateTime> date = typedDate(txtDate->text());
    if (!date) {
        // No date, no view: nothing can be saved against a date nobody chose.
        clearDayView();
        lblDay->clear();
        emit refresh();
        return;
    }
    // Set only after askSave, which may still have to save the old day, and before SetUpDayTable,
    // which loads by this date.
    m_day.date = *date;
    lblDay->setText(DateFormat::dayName(date->dayOfWeek() - 1));
    SetUpDayTable();
    emit refresh();
}

void DayTab::stepDay(int days)
{
    if (m_day.date.isNoTime())
        return;
    showDate(m_day.date.addDays(days));
}

// The data is emptied before the controls, whose signals are not blocked here: vscNames_Change and
// lstNames_Click may run on the way and must find no employees. txtDate and lblDay are left to the
// caller, so an unreadable date stays in its box.
void DayTab::clearDayView()
{
    m_day.date = DateTime::noTime();
    m_day.employees.clear();
    m_day.matrix.resize(0);
    m_day.changed.clear();
    m_day.state = Unchanged;
    m_dayLoaded = false;
    m_dayEmployee = -1;
    m_grid->setErrorRow(-1);
    m_grid->setMatrix(&m_day.matrix);
    m_hourBar->setValue(0);
    vscNames->setRange(0, 0);
    vscNames->setValue(0);
    lstNames->clear();
    emptyFields(false);
}

// Replaces the edits, selection and error mark without asking. A failed read is treated as a day
// with no employees, which takes no input.
void DayTab::SetUpDayTable()
{
    const DateTime date = m_day.date;
    m_store.filterTemplateId = m_shared.filter;
    m_day.date = date;
    if (!m_store.ScheduleToMatrix(m_day))
        m_day.employees.clear();
    m_day.state = Unchanged;
    m_dayEmployee = -1;
    m_grid->setErrorRow(-1);
    m_grid->setMatrix(&m_day.matrix);
    m_dayLoaded = !m_day.date.isNoTime() && !m_day.employees.isEmpty();
    // The last first row that still fills the list. If kVisibleNames were 10, 13 employees would
    // give 3, and 8 would give 0.
    const int last = std::max(0, int(m_day.employees.size()) - kVisibleNames);
    {
        const QSignalBlocker b(vscNames);
        vscNames->setRange(0, last);
    }
    // Called directly because the names must be refilled even when the scroll position has not
    // changed.
    vscNames_Change(vscNames->value());
    emptyFields(false);
}

void DayTab::PutNamesInList(int first)
{
    // Unblocked, clear() could run lstNames_Click, which would forget the chosen employee and
    // empty the fields on a scroll.
    const QSignalBlocker b(lstNames);
    lstNames->clear();
    const int rowHeight = m_grid->rowHeight();
    for (int i = first; i < m_day.employees.size() && i < first + kVisibleNames; ++i) {
        auto* item = new QListWidgetItem(m_day.employees[i].name, lstNames);
        item->setSizeHint(QSize(10, rowHeight));
    }
    // With first at 5, employee 7 is list row 2. Employee 3 gives -2, so no name is selected,
    // though m_dayEmployee keeps it.
    const int shown = m_dayEmployee - first;
    lstNames->setCurrentRow(shown >= 0 && shown < lstNames->count() ? shown : -1);
    if (lstNames->currentRow() < 0)
        lstNames->clearSelection();
}

void DayTab::vscNames_Change(int first)
{
    // The fields stay with the employee they were filled from, wherever the list scrolls.
    m_grid->setFirstRow(first);
    PutNamesInList(first);
}

void DayTab::lstNames_Click()
{
    const int pos = lstNames->currentRow();
    const int row = vscNames->value() + pos;
    if (pos < 0 || row >= m_day.employees.size()) {
        m_dayEmployee = -1;
        emptyFields(false);
        return;
    }
    m_dayEmployee = row;
    fillFieldsFrom(m_day.matrix, row);
    enableFields(m_dayLoaded);
}

void DayTab::fillFields()
{
    if (m_dayEmployee < 0 || !m_day.matrix.hasRow(m_dayEmployee)) {
        emptyFields(false);
        return;
    }
    fillFieldsFrom(m_day.matrix, m_dayEmployee);
}

int DayTab::fieldRow() const
{
    return m_dayLoaded ? m_dayEmployee : -1;
}

void DayTab::fieldsApplied(int row)
{
    m_day.changed[std::size_t(row)] = 1;
    // Applying fields to the row in error lifts the error and makes the day Changed; applying them
    // to another row leaves ShiftError standing.
    if (m_day.state == ShiftError && m_grid->errorRow() == row)
        m_grid->setErrorRow(-1);
    if (m_day.state != ShiftError || m_grid->errorRow() < 0)
        m_day.state = Changed;
    m_grid->update(m_grid->rowRect(row));
    emit refresh();
}

// While a row is in error, presses on other rows are refused.
bool DayTab::acceptsPress(int row) const
{
    return m_dayLoaded && row < m_day.employees.size() &&
           !(m_day.state == ShiftError && row != m_grid->errorRow());
}

void DayTab::rowPressed(int row)
{
    m_dayEmployee = row;
    // The press alone counts as a change, before the mouse button is released.
    m_day.changed[std::size_t(row)] = 1;
    const int pos = row - vscNames->value();
    {
        // The grid shows a third of a row more than the list holds, so a pressed row may have no
        // name there and gives -1. Unblocked, that could run lstNames_Click and reset
        // m_dayEmployee.
        const QSignalBlocker b(lstNames);
        lstNames->setCurrentRow(pos >= 0 && pos < lstNames->count() ? pos : -1);
    }
    fillFields();
    if (m_day.state != ShiftError)
        m_day.state = Changed;
    emit refresh();
}

void DayTab::rowReleased(int row, int shifts)
{
    gridReleased(m_day.state, row, shifts);
    // Filled again so that the fields show the row as the release left it.
    fillFields();
    emit refresh();
}
