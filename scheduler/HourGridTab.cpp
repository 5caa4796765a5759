/*
 * Keeps an hour grid and four typed time fields showing the same row of a quarter-hour matrix.
 * Drags change the matrix inside the grid and the fields are refilled from it; typed times go the
 * other way, through fieldLeft, which parses all four together, writes the row and refills the
 * fields. The derived tab supplies the row and matrix and is told when the row was written. Times
 * that cannot be applied stay in the fields and are marked pending, which fieldsSettled reports
 * before a save.
 */
#include "HourGridTab.h"

#include "EnterChain.h"
#include "TypedInput.h"
#include "VMessage.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace {

const QString kMask24 = QStringLiteral("99:99;_");
const QString kMask12 = QStringLiteral("99:99 >AA;_");

} // namespace

HourGridTab::HourGridTab(SchedulePersistence& store, const SchedulerShared& shared,
                         const QString& grid, const QString& captionPrefix,
                         const QString& captionFrame, const QString& hourBar,
                         const QStringList& fields, QWidget* parent)
    : QWidget(parent), m_store(store), m_shared(shared)
{
    m_grid = new ScheduleGrid(this);
    m_grid->setObjectName(grid);
    m_captions = new HourCaptions(captionPrefix, this);
    m_captions->setObjectName(captionFrame);
    m_hourBar = new QScrollBar(Qt::Horizontal, this);
    m_hourBar->setObjectName(hourBar);
    m_grid->setHourBar(m_hourBar);
    // The last position still fills the view: its first hour is kHours less the hours visible.
    m_hourBar->setRange(0, kHours - m_grid->visibleHours());
    m_hourBar->setPageStep(m_grid->visibleHours());
    for (int i = 0; i < 4; ++i) {
        m_fields[i] = new QLineEdit(this);
        m_fields[i]->setObjectName(fields.value(i));
        m_fields[i]->setInputMask(kMask24);
        m_fields[i]->setMaximumWidth(90);
        connect(m_fields[i], &QLineEdit::editingFinished, this, [this, i] { fieldLeft(i); });
    }
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_status->setStyleSheet(QStringLiteral("color: #a00000"));
    m_status->setMinimumHeight(2 * m_status->fontMetrics().lineSpacing());
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(m_hourBar, &QScrollBar::valueChanged, this, [this](int h) {
        m_grid->setFirstHour(h);
        showHeaders();
    });
    // Typed times are committed before the press is accepted, while the fields still belong to the
    // row they were typed for. A refused press commits nothing.
    m_grid->pressFilter = [this](int row) {
        if (!acceptsPress(row))
            return false;
        commitEdit();
        return true;
    };
    connect(m_grid, &ScheduleGrid::pressed, this, [this](int row) { rowPressed(row); });
    connect(m_grid, &ScheduleGrid::dragged, this, [this] { fillFields(); });
    connect(m_grid, &ScheduleGrid::released, this,
            [this](int row, int shifts) { rowReleased(row, shifts); });
}

void HourGridTab::chainFields(QWidget* after)
{
    for (int i = 0; i < 3; ++i)
        setTabOrder(m_fields[i], m_fields[i + 1]);
    setTabOrder(m_fields[3], after);
    // The tab is the chain's parent, so Qt deletes the chain with it.
    new EnterChain(
        {m_fields[0], m_fields[1], m_fields[2], m_fields[3]}, after,
        [this](int i) { fieldLeft(i); }, this);
}

QStringList HourGridTab::zoomEntries()
{
    return {QStringLiteral("8 hours"), QStringLiteral("16 hours"), QStringLiteral("24 hours")};
}

void HourGridTab::setZoom(int zoom)
{
    // The grid must change first, because the bar's limits come from its new visibleHours.
    m_grid->setZoom(zoom);
    m_hourBar->setMaximum(kHours - m_grid->visibleHours());
    m_hourBar->setPageStep(m_grid->visibleHours());
    // Lowering the maximum may move the bar and signal it, but an unmoved bar sends no signal, so
    // the first hour is passed on explicitly.
    m_grid->setFirstHour(m_hourBar->value());
    showHeaders();
    m_grid->update();
}

void HourGridTab::showHeaders()
{
    m_captions->setHeaders(m_hourBar->value(), m_grid->visibleHours(), m_shared.twentyFour);
}

void HourGridTab::commitEdit()
{
    // Only typing by the user sets the modified flag. A successful fieldLeft refills the four
    // fields and clears their flags, so the remaining turns of the loop do nothing.
    for (int i = 0; i < 4; ++i)
        if (m_fields[i]->isModified())
            fieldLeft(i);
}

void HourGridTab::timeFormatChanged()
{
    // A new mask disturbs the text already in the field, so the fields have to be filled again
    // afterwards.
    for (QLineEdit* e : m_fields)
        e->setInputMask(m_shared.twentyFour ? kMask24 : kMask12);
    fillFields();
    showHeaders();
}

void HourGridTab::emptyFields(bool enable)
{
    m_held = TimeFields{};
    m_pending = false;
    m_status->clear();
    for (int i = 0; i < 4; ++i) {
        m_fields[i]->clear();
        m_fields[i]->setModified(false);
        m_fields[i]->setEnabled(enable);
        // Read back rather than assumed empty: under an input mask an empty field still returns
        // its separator, and fieldLeft compares against exactly this text.
        m_shown[i] = m_fields[i]->text();
    }
}

void HourGridTab::enableFields(bool enable)
{
    for (QLineEdit* f : m_fields)
        f->setEnabled(enable);
}

void HourGridTab::fillFieldsFrom(const QuarterMatrix& m, int row)
{
    m_held = PutTimeInTextField(m, row, kHours);
    m_pending = false;
    m_status->clear();
    // The first shift, and the last later one (a row in error may hold three).
    const QVector<Shift> shifts = shiftsInRow(m, row);
    for (int i = 0; i < 4; ++i) {
        // Fields 0 and 1 take the first shift, 2 and 3 the last one if there are at least two.
        // Even fields hold the start and odd ones the end, counted in quarters: 36 becomes 540
        // minutes, or 9:00.
        const int at = i < 2 ? 0 : int(shifts.size()) - 1;
        const bool shown = i < 2 ? !shifts.isEmpty() : shifts.size() > 1;
        const int minutes = shown ? (i % 2 ? shifts[at].end : shifts[at].start) * 15 : 0;
        m_fields[i]->setText(shown ? shiftTimeText(minutes, m_shared.twentyFour) : QString());
        m_fields[i]->setModified(false);
        m_shown[i] = m_fields[i]->text();
    }
}

void HourGridTab::showProblem(const QString& text)
{
    m_pending = true;
    m_status->setText(text);
}

void HourGridTab::fieldLeft(int field)
{
    // Cleared even if the times turn out unusable, so commitEdit does not take this field up again
    // until the user types in it.
    m_fields[field]->setModified(false);
    const int row = fieldRow();
    QuarterMatrix& m = fieldMatrix();
    if (row < 0 || !m.hasRow(row) || !m_fields[field]->isEnabled())
        return;
    std::array<QString, 4> texts;
    // After a failed attempt the texts are parsed again even if they match what was last shown;
    // otherwise typing the old times back would leave the problem pending.
    bool typed = m_pending;
    for (int i = 0; i < 4; ++i) {
        texts[std::size_t(i)] = m_fields[i]->text();
        typed = typed || texts[std::size_t(i)] != m_shown[i];
    }
    // Passing through the fields changes nothing (a row in error keeps its three shifts).
    if (!typed)
        return;
    const TypedDay day = typedFields(texts, m_shared.twentyFour);
    // The row keeps its former shifts and the fields keep the typed text for correction.
    if (!day.ok) {
        showProblem(day.problem);
        return;
    }
    const QuarterMatrix::Row shifts = shiftsRow(day.shifts);
    // Times equal to the row's present content do not count as an edit, so fieldsApplied is
    // skipped. A matrix row has kHours + 1 entries, hence the inclusive loop.
    if (m.row(row) != shifts) {
        for (int h = 0; h <= kHours; ++h)
            m.at(h, row) = shifts[std::size_t(h)];
        fieldsApplied(row);
    }
    // The fields show what the row now holds: rounded, in time order, midnight as 24:00.
    fillFieldsFrom(m, row);
}

bool HourGridTab::fieldsSettled()
{
    if (!m_pending)
        return true;
    nShowMessage(QStringLiteral("The times typed below the grid were not applied:\n") +
                     m_status->text(),
                 QStringLiteral("Error"), kInform, this);
    return false;
}

// The state belongs to the derived tab and is changed through the reference. A row with three
// shifts keeps them in the matrix and is marked as the error row; a later release with two or
// fewer removes the mark.
void HourGridTab::gridReleased(EditState& state, int row, int shifts)
{
    if (shifts <= 2) {
        state = Changed;
        m_grid->setErrorRow(-1);
    } else {
        nShowMessage(QStringLiteral("There can only be 2 shifts per day"), QStringLiteral("Error"),
                     kInform, this);
        state = ShiftError;
        m_grid->setErrorRow(row);
    }
}
