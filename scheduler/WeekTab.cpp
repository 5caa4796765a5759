/*
 * Shows one week of shifts for a list of employees and lets the user type into it. The store fills
 * m_week, which the table, the names column and the single cell editor share; day d has the
 * columns 2d and 2d + 1. MEBLostIt writes the editor's text into its cell and marks the row,
 * settleDay checks both cells of a day once it is left, and save hands the week to the store.
 * Changing the week goes through txtWeekDate_LostFocus, which commits and offers to save the old
 * week before loading the new one. m_loaded permits editing, and m_moving marks focus changes the
 * code causes itself.
 */
#include "WeekTab.h"

#include "Clock.h"
#include "ListHelpers.h"
#include "Named.h"
#include "VMessage.h"
#include "frmPlanWeeks.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

namespace {

const QString kCellMask = QStringLiteral("99:99 - 99:99;_");

// The input mask keeps its colons and dash in text() even when nothing is typed, so isEmpty()
// would not find an empty cell; a digit is what counts as an entry.
bool hasDigit(const QString& s)
{
    for (const QChar c : s)
        if (c.isDigit())
            return true;
    return false;
}

} // namespace

// ---- WeekTable ----------------------------------------------------------------------------

WeekTable::WeekTable(QWidget* parent) : QWidget(parent)
{
    const QFontMetrics fm(font());
    // The wider of the two wins, so a full entry still fits when the font is large.
    m_cellWidth =
        std::max(twipsToPixels(1035), fm.horizontalAdvance(QStringLiteral("00:00 - 00:00")) + 8);
    m_rowHeight = std::max(twipsToPixels(315), fm.height() + 6);
    setFixedSize(sizeHint());
    // Qt no longer clears the background, so paintEvent has to fill the whole rectangle itself,
    // even without a view.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize WeekTable::sizeHint() const
{
    // The extra pixel holds the right and bottom border, since drawRect draws one pixel beyond the
    // given width and height.
    return {kVisibleColumns * m_cellWidth + 1, kVisibleRows * m_rowHeight + 1};
}

void WeekTable::setFirstColumn(int column)
{
    m_firstColumn = std::clamp(column, 0, kWeekColumns - kVisibleColumns);
    update();
}

// Bounded only from below; the upper end comes from the range PutNamesInLabels gives the scroll
// bar.
void WeekTable::setFirstRow(int row)
{
    m_firstRow = std::max(0, row);
    update();
}

// Relative to the scrolled view: with first column 4, column 6 starts at two cell widths and
// column 3 at minus one. The cell editor is placed by the same rectangle, so it leaves the view
// together with its cell.
QRect WeekTable::cellRect(int row, int column) const
{
    return {(column - m_firstColumn) * m_cellWidth, (row - m_firstRow) * m_rowHeight, m_cellWidth,
            m_rowHeight};
}

void WeekTable::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!m_view)
        return;
    p.setPen(Qt::black);
    const int rows = m_view->cells.rows();
    const int lastRow = std::min(rows, m_firstRow + kVisibleRows + 1);
    const int lastColumn = std::min(kWeekColumns, m_firstColumn + kVisibleColumns + 1);
    for (int r = m_firstRow; r < lastRow; ++r) {
        for (int c = m_firstColumn; c < lastColumn; ++c) {
            const QRect cell = cellRect(r, c);
            p.drawRect(cell);
            const QString& text = m_view->cells.cell(r, c);
            if (text.isEmpty())
                continue;
            // Both cells of the day are judged together: column 5 looks at 4 and 5. They are
            // copied because CheckShifts can exchange the two, and painting must not alter the
            // week.
            QString first = m_view->cells.cell(r, c - c % 2);
            QString second = m_view->cells.cell(r, c - c % 2 + 1);
            // The day being typed into stays black, as a half-entered pair would otherwise flash
            // red.
            const bool edited = r == m_editedRow && c / 2 == m_editedDay;
            p.setPen(edited || CheckShifts(first, second) ? Qt::black : Qt::red);
            p.drawText(cell.adjusted(3, 0, -1, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
            p.setPen(Qt::black);
        }
    }
}

void WeekTable::mousePressEvent(QMouseEvent* e)
{
    if (!m_accept || e->button() != Qt::LeftButton || !m_view)
        return;
    const QPointF at = e->position();
    // With first column 2, a click one and a half cell widths from the left gives 2 + 1 = 3. The
    // test below drops clicks on the empty area under the last employee.
    const int column = m_firstColumn + int(at.x()) / m_cellWidth;
    const int row = m_firstRow + int(at.y()) / m_rowHeight;
    if (column < 0 || column >= kWeekColumns || row < 0 || row >= m_view->cells.rows())
        return;
    emit cellClicked(row, column);
}

// ---- WeekNames ----------------------------------------------------------------------------

WeekNames::WeekNames(const WeekTable* table, QWidget* parent) : QWidget(parent), m_table(table)
{
    setFixedSize(sizeHint());
}

QSize WeekNames::sizeHint() const
{
    return {170, m_table->sizeHint().height()};
}

void WeekNames::setFirstRow(int row)
{
    m_firstRow = std::max(0, row);
    update();
}

void WeekNames::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!m_view)
        return;
    // Row height and widget height come from the table, which keeps each name level with its cells
    // as long as both have the same first row.
    const int h = m_table->rowHeight();
    const int last =
        std::min(int(m_view->employees.size()), m_firstRow + WeekTable::kVisibleRows + 1);
    QFont bold = font();
    bold.setBold(true);
    for (int r = m_firstRow; r < last; ++r) {
        const QRect line(4, (r - m_firstRow) * h, width() - 6, h);
        // A week of the employee's own (not the templates') is named in bold.
        const bool own = std::size_t(r) < m_view->own.size() && m_view->own[std::size_t(r)];
        p.setFont(own ? bold : font());
        p.drawText(line, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(p.font()).elidedText(m_view->employees[r].name, Qt::ElideRight,
                                                     line.width()));
    }
}

// ---- WeekCellEditor -----------------------------------------------------------------------

WeekCellEditor::WeekCellEditor(QWidget* parent) : QLineEdit(parent)
{
    setInputMask(kCellMask);
    setFrame(false);
}

bool WeekCellEditor::event(QEvent* e)
{
    // Tab would otherwise move the focus before any key handler sees it.
    if (e->type() == QEvent::KeyPress) {
        // Returning true ends the key here, so Enter does not go on to a button of the window.
        // Shift+Tab arrives as Key_Backtab, is not caught and moves the focus as usual.
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit advance();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void WeekCellEditor::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    emit left();
}

// ---- WeekTab ------------------------------------------------------------------------------

WeekTab::WeekTab(SchedulePersistence& store, const SchedulerShared& shared, QWidget* parent)
    : QWidget(parent), m_store(store), m_shared(shared)
{
    setObjectName(QStringLiteral("tabWeek"));
    txtWeekDate = named(new QLineEdit(this), QStringLiteral("txtWeekDate"));
    txtWeekDate->setMaximumWidth(110);
    txtWeekDate->installEventFilter(this);
    cmdPreviousWeek =
        named(new QPushButton(QStringLiteral("<<"), this), QStringLiteral("cmdPreviousWeek"));
    cmdNextWeek = named(new QPushButton(QStringLiteral(">>"), this), QStringLiteral("cmdNextWeek"));
    cmdCopyWeek = named(new QPushButton(QStringLiteral("Copy &Week..."), this),
                        QStringLiteral("cmdCopyWeek"));
    cmdCopyWeek->setToolTip(QStringLiteral("Copy this week to the weeks after it"));
    picWeekTable = named(new WeekTable(this), QStringLiteral("picWeekTable"));
    // Table and names keep a pointer to m_week, so loading a week refills it in place and then
    // only repaints.
    picWeekTable->setView(&m_week);
    picWSNames = named(new WeekNames(picWeekTable, this), QStringLiteral("picWSNames"));
    picWSNames->setView(&m_week);
    // A child of the table, so cellRect positions fit without conversion and the editor is clipped
    // at the table's edge.
    mebPicHour = named(new WeekCellEditor(picWeekTable), QStringLiteral("mebPicHour"));
    mebPicHour->resize(picWeekTable->cellWidth() + 1, picWeekTable->rowHeight() + 1);
    mebPicHour->hide();
    vscWeekNames = named(new QScrollBar(Qt::Vertical, this), QStringLiteral("vscWeekNames"));
    vscWeekNames->setRange(0, 0);
    vscWeekNames->setPageStep(5);
    vscWeekNames->setFixedHeight(picWeekTable->height());
    hscWeekHours = named(new QScrollBar(Qt::Horizontal, this), QStringLiteral("hscWeekHours"));
    hscWeekHours->setRange(0, kLastFirstDay);
    hscWeekHours->setPageStep(3);
    hscWeekHours->setFixedWidth(picWeekTable->width());
    lblOwnWeek = named(new QLabel(QStringLiteral("Names in bold have a schedule of their own "
                                                 "this week; the others follow their templates."),
                                  this),
                       QStringLiteral("lblOwnWeek"));
    lblWeekStatus = named(new QLabel(this), QStringLiteral("lblWeekStatus"));
    lblWeekStatus->setStyleSheet(QStringLiteral("color: #a00000"));
    for (QPushButton* b : {cmdPreviousWeek, cmdNextWeek, cmdCopyWeek})
        b->setAutoDefault(false);

    auto* g = new QGridLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(named(new QLabel(QStringLiteral("Week of:"), this), QStringLiteral("Label8")));
    top->addWidget(txtWeekDate);
    top->addWidget(cmdPreviousWeek);
    top->addWidget(cmdNextWeek);
    top->addSpacing(16);
    top->addWidget(cmdCopyWeek);
    top->addStretch(1);
    g->addLayout(top, 0, 0, 1, 4);
    auto* dates = new QHBoxLayout;
    auto* days = new QHBoxLayout;
    for (QHBoxLayout* h : {dates, days}) {
        h->setSpacing(0);
        h->setContentsMargins(0, 0, 0, 0);
    }
    const int dayWidth = 2 * picWeekTable->cellWidth();
    for (int k = 0; k < 3; ++k) {
        lblDDate[k] = named(new QLabel(this), QStringLiteral("lblDDate%1").arg(k));
        lblDDate[k]->setFixedWidth(dayWidth);
        lblDDate[k]->setAlignment(Qt::AlignCenter);
        dates->addWidget(lblDDate[k]);
        cmdDay[k] = named(new QPushButton(this), QStringLiteral("cmdDay%1").arg(k));
        cmdDay[k]->setFixedWidth(dayWidth);
        cmdDay[k]->setAutoDefault(false);
        days->addWidget(cmdDay[k]);
        // The buttons follow the scroll position: with the bar at 2, the middle button (k = 1)
        // asks for Sunday plus 3 days.
        connect(cmdDay[k], &QPushButton::clicked, this, [this, k] {
            if (!m_week.sunday.isNoTime())
                emit dayRequested(m_week.sunday.addDays(hscWeekHours->value() + k));
        });
    }
    dates->addStretch(1);
    days->addStretch(1);
    g->addLayout(dates, 1, 2);
    g->addWidget(named(new QLabel(QStringLiteral("Name"), this), QStringLiteral("Label6")), 2, 0,
                 Qt::AlignBottom);
    g->addLayout(days, 2, 2);
    g->addWidget(picWSNames, 3, 0, Qt::AlignTop);
    g->addWidget(vscWeekNames, 3, 1, Qt::AlignTop);
    g->addWidget(picWeekTable, 3, 2, Qt::AlignTop | Qt::AlignLeft);
    g->addWidget(hscWeekHours, 4, 2, Qt::AlignLeft);
    g->addWidget(lblWeekStatus, 5, 0, 1, 4);
    g->addWidget(lblOwnWeek, 6, 0, 1, 4);
    g->setColumnStretch(3, 1);
    g->setRowStretch(7, 1);
    g->setHorizontalSpacing(2);

    connect(cmdPreviousWeek, &QPushButton::clicked, this, [this] { stepWeek(-7); });
    connect(cmdNextWeek, &QPushButton::clicked, this, [this] { stepWeek(7); });
    connect(cmdCopyWeek, &QPushButton::clicked, this, &WeekTab::copyWeek);
    // setText clears the modified mark, so a date written by the code does not load the week a
    // second time when the focus leaves.
    connect(txtWeekDate, &QLineEdit::editingFinished, this, [this] {
        if (txtWeekDate->isModified())
            txtWeekDate_LostFocus();
    });
    connect(hscWeekHours, &QScrollBar::valueChanged, this, &WeekTab::daysScrolled);
    connect(vscWeekNames, &QScrollBar::valueChanged, this, &WeekTab::namesScrolled);
    connect(picWeekTable, &WeekTable::cellClicked, this, &WeekTab::openEditor);
    connect(mebPicHour, &WeekCellEditor::advance, this, &WeekTab::nextCell);
    // Hiding the focused editor also takes its focus away. m_moving keeps that from being handled
    // as the user leaving the cell.
    connect(mebPicHour, &WeekCellEditor::left, this, [this] {
        if (!m_moving && m_loaded && mebPicHour->isVisible()) {
            commitEdit();
            emit refresh();
        }
    });
    // Whatever changes the text (main keys, keypad, paste) is an edit that Save must offer to
    // store; which rows changed is decided when the cell is committed.
    connect(mebPicHour, &QLineEdit::textEdited, this, [this] {
        if (m_loaded && m_editRow >= 0 && m_week.state != Changed) {
            m_week.state = Changed;
            emit refresh();
        }
    });
    // The bar already stands at 0 and sends no signal, so the day buttons get their first captions
    // here.
    daysScrolled(0);
}

bool WeekTab::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == txtWeekDate && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
            // The date is taken as left; the focus goes to the tab strip.
            if (txtWeekDate->isModified())
                txtWeekDate_LostFocus();
            // Moving the focus fires editingFinished again, which finds the date no longer
            // modified and does nothing.
            if (QWidget* tabs = parentWidget() ? parentWidget()->parentWidget() : nullptr)
                tabs->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void WeekTab::UpdateWeekScheduleTab(bool loading)
{
    if (m_firstShow && !loading) {
        // Cleared before anything else, because the date handling below emits refresh(), which
        // leads back into this method. That inner run then finds m_openFirst set and opens the
        // first cell.
        m_firstShow = false;
        resetEditor();
        m_week.state = Unchanged;
        PutNamesInLabels();
        m_openFirst = true;
        if (!typedDate(txtWeekDate->text())) {
            ClearWeekTab();
            txtWeekDate->setText(DateFormat::shortDate(dWeekStartDate(currentTime())));
            txtWeekDate_LostFocus();
            return; // that refreshed the tab
        }
    }
    // Permission to edit can be withdrawn here but not granted; only SetUpWeekTable sets it.
    m_loaded = m_loaded && !m_week.sunday.isNoTime() && !m_week.employees.isEmpty();
    picWeekTable->setAcceptInput(m_loaded);
    cmdCopyWeek->setEnabled(m_loaded);
    if (!m_loaded) {
        m_week.state = Unchanged;
        mebPicHour->hide();
    } else if (m_openFirst) {
        // On the first showing the first visible cell takes typing at once.
        m_openFirst = false;
        openEditor(0, 2 * hscWeekHours->value());
    }
}

void WeekTab::copyWeek()
{
    commitEdit();
    if (!m_loaded)
        return;
    // Row and employee are copied before the reload below, which resets the editor and refills the
    // employee list. With no cell open, the dialog gets an empty user ID and name.
    const int row = m_editRow >= 0 && m_editRow < m_week.employees.size() ? m_editRow : -1;
    const SchedEmployee one = row >= 0 ? m_week.employees[row] : SchedEmployee{};
    // What is copied is what is stored: a changed week is saved, or its edits dropped, first.
    if (m_week.state == Changed) {
        if (!askSave())
            return;
        SetUpWeekTable();
    }
    QStringList ids;
    for (const SchedEmployee& e : m_week.employees)
        ids << e.userId;
    frmPlanWeeks dlg(m_store, m_week.sunday, ids, one.userId, one.name, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    SetUpWeekTable();
    // Stored: the other views read the schedules again when next shown.
    m_week.state = Saved;
    emit refresh();
}

// Goes through the date field as if the new date had been typed, so the arrows get the same
// commit, question and fallback.
void WeekTab::stepWeek(int days)
{
    if (m_week.sunday.isNoTime())
        return;
    txtWeekDate->setText(DateFormat::shortDate(m_week.sunday.addDays(days)));
    txtWeekDate_LostFocus();
}

void WeekTab::txtWeekDate_LostFocus()
{
    // Cleared first, since the message box of askSave takes the focus and would otherwise start
    // this method again through editingFinished.
    txtWeekDate->setModified(false);
    commitEdit();
    if (!askSave()) {
        // Not stored: the edits stay on the week they belong to.
        txtWeekDate->setText(m_week.sunday.isNoTime() ? QString()
                                                      : DateFormat::shortDate(m_week.sunday));
        emit refresh();
        return;
    }
    const std::optional<DateTime> date = typedDate(txtWeekDate->text());
    if (!date) {
        // No week, no view: nothing can be saved against a week nobody chose.
        unload();
        txtWeekDate->clear();
        for (QLabel* l : lblDDate)
            l->clear();
        emit refresh();
        return;
    }
    // The date may fall on any weekday at this point. SetUpWeekTable uses the weekday to choose
    // the leftmost day, and the field is rewritten afterwards from what the load left in sunday.
    m_week.sunday = *date;
    resetEditor();
    SetUpWeekTable();
    txtWeekDate->setText(DateFormat::shortDate(m_week.sunday));
    m_week.state = Unchanged;
    emit refresh();
}

void WeekTab::SetUpWeekTable()
{
    // The editor is detached first, so that text typed for the old week cannot land in a cell of
    // the new one.
    resetEditor();
    {
        const QSignalBlocker b(vscWeekNames);
        vscWeekNames->setValue(0);
    }
    const DateTime typed = m_week.sunday;
    // Taken before the load, which may change the date. dayOfWeek() counts from 1, so a 4 puts day
    // 3 leftmost, unless kLastFirstDay is lower.
    const int first = typed.isNoTime() ? 0 : std::min(kLastFirstDay, typed.dayOfWeek() - 1);
    m_store.filterTemplateId = m_filter;
    // A failed load leaves no employees, and an empty list counts as not loaded, so nothing can be
    // edited.
    if (!m_store.ScheduleToTable(m_week))
        m_week.employees.clear();
    m_loaded = !m_week.sunday.isNoTime() && !m_week.employees.isEmpty();
    PutNamesInLabels();
    // Called directly here and for the days below, because the bars were set with their signals
    // blocked and would say nothing about an unchanged value either.
    namesScrolled(0);
    {
        const QSignalBlocker b(hscWeekHours);
        hscWeekHours->setValue(first);
    }
    daysScrolled(first);
}

void WeekTab::PutNamesInLabels()
{
    if (m_week.employees.isEmpty()) {
        m_loaded = false;
        const QSignalBlocker b(vscWeekNames);
        vscWeekNames->setRange(0, 0);
    } else {
        const QSignalBlocker b(vscWeekNames);
        // Three employees more than fit give a range of 0 to 3; when all fit, the bar has nowhere
        // to go.
        vscWeekNames->setRange(0,
                               std::max(0, int(m_week.employees.size()) - WeekTable::kVisibleRows));
    }
    picWSNames->update();
    picWeekTable->update();
}

void WeekTab::ClearWeekTab()
{
    SchedulePersistence::InitWeekTable(m_week.cells);
    txtWeekDate->clear();
    for (QLabel* l : lblDDate)
        l->clear();
    vscWeekNames->setValue(0);
    hscWeekHours->setValue(1);
    m_week.sunday = DateTime::noTime();
    picWeekTable->update();
}

// Drops the week with its edits, unasked. Employees, cells and change marks go together because
// they are indexed by the same row. The date field and the date labels are left to the caller.
void WeekTab::unload()
{
    resetEditor();
    m_week.sunday = DateTime::noTime();
    m_week.employees.clear();
    m_week.cells.resize(0);
    m_week.changed.clear();
    m_week.state = Unchanged;
    m_loaded = false;
    PutNamesInLabels();
}

void WeekTab::cancel()
{
    unload();
    ClearWeekTab();
    lblWeekStatus->clear();
}

// Serves the scroll bar and direct calls alike. The editor is moved last, since its place depends
// on the first column just set.
void WeekTab::daysScrolled(int first)
{
    for (int k = 0; k < 3; ++k) {
        cmdDay[k]->setText(DateFormat::dayName((first + k) % 7));
        lblDDate[k]->setText(m_week.sunday.isNoTime()
                                 ? QString()
                                 : DateFormat::shortDate(m_week.sunday.addDays(first + k)));
    }
    // Each day is two columns wide, so day 3 leftmost means column 6.
    picWeekTable->setFirstColumn(2 * first);
    placeEditor();
}

void WeekTab::namesScrolled(int first)
{
    // Both widgets get the same first row, or names would stand beside another employee's shifts.
    picWeekTable->setFirstRow(first);
    picWSNames->setFirstRow(first);
    placeEditor();
}

void WeekTab::placeEditor()
{
    if (m_editRow >= 0)
        mebPicHour->move(picWeekTable->cellRect(m_editRow, m_editColumn).topLeft());
}

// Throws away the text in the editor. Callers that want to keep it run commitEdit first.
void WeekTab::resetEditor()
{
    m_moving = true;
    mebPicHour->hide();
    mebPicHour->setInputMask(kCellMask);
    mebPicHour->clear();
    m_moving = false;
    m_editRow = -1;
    m_editColumn = -1;
    picWeekTable->setEditedDay(-1, -1);
}

// Puts the editor's text into the week without closing the editor. Running it again does no harm:
// the cell already holds that text, so no further row is marked.
void WeekTab::commitEdit()
{
    if (m_loaded && m_editRow >= 0) {
        MEBLostIt();
        settleDay(m_editRow, m_editColumn / 2);
    }
}

bool WeekTab::askSave()
{
    if (m_week.state != Changed)
        return true;
    if (nShowMessage(QStringLiteral("Do you want to save the current schedules?"),
                     QStringLiteral("Warning"), kYesNo, this) == kAnswerFirst)
        return save();
    // A refusal leaves the typed shifts in the cells; the caller has to load a week afterwards, or
    // they would still be on screen as if stored.
    m_week.state = Unchanged;
    return true;
}

bool WeekTab::settle(bool closing)
{
    if (m_week.state != Changed)
        return true;
    if (!askSave())
        return false;
    // Reads the stored week back over refused edits. When the window is closing nobody will see
    // it, so the load is spared.
    if (m_week.state == Unchanged && !closing && !m_week.sunday.isNoTime())
        SetUpWeekTable();
    return true;
}

void WeekTab::prepare(bool savedElsewhere)
{
    const DateTime& day = m_shared.day;
    // The week is changed only when the day tab's date lies in another one; within the same week
    // the view stays where it was scrolled. The text is passed on as typed, so its weekday also
    // picks the leftmost day.
    if (!day.isNoTime() && (m_week.sunday.isNoTime() || m_week.sunday != dWeekStartDate(day))) {
        txtWeekDate->setText(m_shared.dayText);
        txtWeekDate_LostFocus();
    } else if (savedElsewhere && m_loaded) {
        SetUpWeekTable();
    }
}

void WeekTab::refreshTab(bool loading)
{
    // The filter comes first because the update may load the week, and SetUpWeekTable reads
    // m_filter for that.
    setFilter(m_shared.filter);
    UpdateWeekScheduleTab(loading);
}

bool WeekTab::save()
{
    // Takes in a cell that is still being typed into; without it the last entry would be missing
    // from what is stored.
    commitEdit();
    return m_store.WeekMatrixToSchedule(m_week);
}

void WeekTab::openEditor(int row, int column)
{
    if (!m_loaded || row < 0 || row >= m_week.cells.rows() || column < 0 || column >= kWeekColumns)
        return;
    // The old cell is written back before row and column change, because MEBLostIt works on those
    // members. Going from column 4 to 5 stays in day 2 and checks nothing; from 5 to 6 settles day
    // 2.
    m_moving = true;
    if (m_loaded && m_editRow >= 0) {
        MEBLostIt();
        // A day is judged once its cells are complete: when the editor leaves it.
        if (row != m_editRow || column / 2 != m_editColumn / 2)
            settleDay(m_editRow, m_editColumn / 2);
    }
    m_editRow = row;
    m_editColumn = column;
    picWeekTable->setEditedDay(row, column / 2);
    mebPicHour->setInputMask(kCellMask);
    // Read after the old day was settled, as that can exchange two cells of the day.
    const QString& text = m_week.cells.cell(row, column);
    if (text.isEmpty())
        mebPicHour->clear();
    else
        mebPicHour->setText(text);
    placeEditor();
    mebPicHour->show();
    mebPicHour->raise();
    mebPicHour->setFocus(Qt::OtherFocusReason);
    mebPicHour->setCursorPosition(0);
    m_moving = false;
    picWeekTable->update();
}

// Moves right, then to the next employee's first cell, and from the last employee back to the
// first. The bars are moved before the editor opens, so that it is placed in the view it will be
// seen in.
void WeekTab::nextCell()
{
    if (!m_loaded || m_editRow < 0)
        return;
    int row = m_editRow;
    int column = m_editColumn + 1;
    if (column >= kWeekColumns) {
        column = 0;
        ++row;
        hscWeekHours->setValue(0);
    }
    if (row >= m_week.cells.rows()) {
        row = 0;
        vscWeekNames->setValue(0);
    }
    const int firstDay = hscWeekHours->value();
    // With day 1 leftmost, the columns start at 2, and 2 + kVisibleColumns is the first one out of
    // sight; the view then moves on by one day.
    if (column >= 2 * firstDay + WeekTable::kVisibleColumns && firstDay < hscWeekHours->maximum())
        hscWeekHours->setValue(firstDay + 1);
    const int firstRow = vscWeekNames->value();
    // Scrolls as soon as the last visible row is reached, not after it, so the following employee
    // is in view too.
    if (row >= firstRow + WeekTable::kVisibleRows - 1 && firstRow < vscWeekNames->maximum())
        vscWeekNames->setValue(firstRow + 1);
    openEditor(row, column);
    emit refresh();
}

// Ends in one of three ways: no digit empties the cell, an entry that cannot be read empties it
// with a message, and a good one is stored in the form bWeekCellEntry gives it. The row test
// covers an editor position beyond the cells now loaded.
void WeekTab::MEBLostIt()
{
    const int row = m_editRow;
    const int column = m_editColumn;
    if (row < 0 || row >= m_week.cells.rows())
        return;
    QString& cell = m_week.cells.cell(row, column);
    const QString before = cell;
    const QString typed = mebPicHour->text();
    QString entry;
    QString problem;
    if (!hasDigit(typed)) {
        cell.clear();
    } else if (!bWeekCellEntry(typed, entry, &problem)) {
        // Emptied, but never silently: a lost shift must be noticed.
        lblWeekStatus->setText(problem + QStringLiteral(" The cell was emptied."));
        cell.clear();
        mebPicHour->clear();
    } else {
        // Taken as typed, rounded; the day's other cell is not touched until the day is left.
        lblWeekStatus->clear();
        cell = entry;
        mebPicHour->setText(cell);
    }
    // Compared with the former text, so passing through a cell, or typing the same times again,
    // does not mark the row.
    if (cell != before && row < int(m_week.changed.size())) {
        m_week.changed[std::size_t(row)] = 1;
        m_week.state = Changed;
    }
    picWeekTable->update();
}

void WeekTab::settleDay(int row, int day)
{
    if (row < 0 || row >= m_week.cells.rows())
        return;
    QString clash;
    // Ends the exemption from red for the edited day, so that a clash shows at the next repaint
    // even while the editor is still open there.
    picWeekTable->setEditedDay(-1, -1);
    // The earlier shift moves into the first cell; two that overlap or meet stay as typed, in
    // red, and Save refuses them.
    if (!CheckShifts(m_week.cells.cell(row, 2 * day), m_week.cells.cell(row, 2 * day + 1), &clash))
        lblWeekStatus->setText(m_week.employees.value(row).name + QStringLiteral(", ") +
                               DateFormat::dayName(day) + QStringLiteral(": ") + clash);
    // The check may have exchanged the cells: 14:00 - 18:00 followed by 08:00 - 12:00 comes out
    // the other way round. An open editor must show its cell's new text, or the next commit would
    // write the old one back.
    if (row == m_editRow && m_editColumn / 2 == day)
        mebPicHour->setText(m_week.cells.cell(row, m_editColumn));
    picWeekTable->update();
}
