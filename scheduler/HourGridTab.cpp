/*
 * Keeps an hour grid and four time fields showing the same row, for derived tabs that own the
 * matrix and decide what an edit does to it. A drag reaches them through pressFilter, pressed and
 * released; a typed time reaches them through fieldLeft, on leaving the field, on Enter or from
 * commitEdit. m_held keeps the times last shown or accepted, so that applyField can tell a new
 * time from an old one. The hour bar's value is the first hour shown, and grid and captions follow
 * it.
 */
#include "HourGridTab.h"

#include "EnterChain.h"
#include "TypedInput.h"
#include "VMessage.h"

#include <QLineEdit>
#include <QScrollBar>

namespace {

const QString kMask24 = QStringLiteral("99:99;_");
// In this mask > turns what follows into upper case, and AA takes the two letters of AM or PM.
const QString kMask12 = QStringLiteral("99:99 >AA;_");

DateTime& heldAt(TimeFields& f, int i)
{
    return i == 0 ? f.from1 : i == 1 ? f.to1 : i == 2 ? f.from2 : f.to2;
}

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
    m_hourBar->setRange(0, kHours - m_grid->visibleHours());
    m_hourBar->setPageStep(m_grid->visibleHours());
    for (int i = 0; i < 4; ++i) {
        m_fields[i] = new QLineEdit(this);
        m_fields[i]->setObjectName(fields.value(i));
        m_fields[i]->setInputMask(kMask24);
        m_fields[i]->setMaximumWidth(90);
        connect(m_fields[i], &QLineEdit::editingFinished, this, [this, i] { fieldLeft(i); });
    }
    connect(m_hourBar, &QScrollBar::valueChanged, this, [this](int h) {
        m_grid->setFirstHour(h);
        showHeaders();
    });
    m_grid->pressFilter = [this](int row) {
        if (!acceptsPress(row))
            return false;
        // A time still being typed is applied before the drag goes on, because the drag refills
        // the fields and would overwrite it.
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
    // The chain has this tab as its parent, so Qt deletes it together with the tab.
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
    m_grid->setZoom(zoom);
    // A lower maximum can pull the bar's value back, and only then does valueChanged fire; the
    // calls below bring grid and captions in line when the value stays the same.
    m_hourBar->setMaximum(kHours - m_grid->visibleHours());
    m_hourBar->setPageStep(m_grid->visibleHours());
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
    for (int i = 0; i < 4; ++i)
        if (m_fields[i]->isModified())
            fieldLeft(i);
}

void HourGridTab::timeFormatChanged()
{
    for (QLineEdit* e : m_fields)
        e->setInputMask(m_shared.twentyFour ? kMask24 : kMask12);
    // The text in the fields was written in the other format, so it is made again from the row's
    // times.
    fillFields();
    showHeaders();
}

QString HourGridTab::timeText(const DateTime& t) const
{
    return m_shared.twentyFour ? QStringLiteral("%1:%2")
                                     .arg(t.hour(), 2, 10, QLatin1Char('0'))
                                     .arg(t.minute(), 2, 10, QLatin1Char('0'))
                               : DateFormat::hhmmAmPm(t);
}

std::optional<DateTime> HourGridTab::fieldTime(const QString& text) const
{
    return parseTimeOfDay(text,
                          m_shared.twentyFour ? ClockForm::TwentyFour : ClockForm::TwelveHour);
}

void HourGridTab::emptyFields(bool enable)
{
    m_held = TimeFields{};
    for (QLineEdit* f : m_fields) {
        f->clear();
        f->setModified(false);
        f->setEnabled(enable);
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
    for (int i = 0; i < 4; ++i) {
        const DateTime& t = heldAt(m_held, i);
        m_fields[i]->setText(t.isNoTime() ? QString() : timeText(t));
        m_fields[i]->setModified(false);
    }
}

// Clearing the modified flag first keeps commitEdit from applying the same text twice. Without a
// readable time the held one becomes noTime, yet false is returned, so the caller leaves the
// matrix as it is.
bool HourGridTab::applyField(int field)
{
    m_fields[field]->setModified(false);
    DateTime& held = heldAt(m_held, field);
    const std::optional<DateTime> t = fieldTime(m_fields[field]->text());
    if (!t) {
        held = DateTime::noTime();
        return false;
    }
    if (*t == held)
        return false;
    held = *t;
    return true;
}

// Two shifts are all that the four fields can show. A third stays in the matrix with its row
// marked, until a later release counts two or fewer.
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
