/*
 * Paints rows of quarter hours as bars beneath hour and row lines, and turns mouse presses and
 * drags into changes of the matrix. Slots and rows become pixels through slotWidth, the row height
 * and the first visible hour and row; slotAt and rowAt go the other way. A press starts m_drag,
 * moves feed it and may scroll the hour bar, and the release ends it, with a repaint of the row
 * and a signal at each step. The hour captions use the same width formula, so they line up with a
 * grid of equal width.
 */
#include "ScheduleGrid.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace {

const QColor kNavy(0, 0, 127);
const QColor kRed(255, 0, 0);
const QColor kHalfHourGrey(63, 63, 63);

} // namespace

void NewDisplayMatrix(const QuarterMatrix& m, int firstHour, int firstRow, int endHour, int endRow,
                      QPainter& surface, const QColor& colour, int slotsPerHour)
{
    const double quarter = slotsPerHour / 4.0;
    for (int r = std::max(0, firstRow); r < std::min(endRow, m.rows()); ++r)
        for (int h = std::max(0, firstHour); h < std::min(endHour, kHours); ++h) {
            // One byte holds an hour, its first quarter in bit 8. For b = 6, h = 9 and 4 slots per
            // hour, quarters 1 and 2 fill slots 37 to 39, which is 9:15 to 9:45.
            const quint8 b = m.at(h, r);
            for (int q = 0; q < 4; ++q)
                if (b & (8 >> q))
                    surface.fillRect(QRectF(h * slotsPerHour + q * quarter, r, quarter, 1), colour);
        }
}

ScheduleGrid::ScheduleGrid(QWidget* parent) : QWidget(parent)
{
    // Qt no longer erases the background, so paintEvent has to fill the whole dirty area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ScheduleGrid::setMatrix(QuarterMatrix* m)
{
    m_matrix = m;
    m_errorRow = -1;
    update();
}

void ScheduleGrid::setZoom(int zoom)
{
    m_zoom = std::clamp(zoom, 0, 2);
    // A wider view leaves less room to scroll: going from 8 to 16 hours, a first hour beyond
    // kHours - 16 is pulled back to it.
    m_firstHour = std::min(m_firstHour, kHours - visibleHours());
    update();
}

void ScheduleGrid::setFirstHour(int hour)
{
    const int h = std::clamp(hour, 0, kHours - visibleHours());
    if (h != m_firstHour) {
        m_firstHour = h;
        update();
    }
}

void ScheduleGrid::setFirstRow(int row)
{
    if (row != m_firstRow) {
        m_firstRow = std::max(0, row);
        update();
    }
}

void ScheduleGrid::setVisibleRows(double rows)
{
    m_visibleRows = rows;
    updateGeometry();
    // The extra pixel holds the line under the last row: 7 rows of 20 pixels give a height of 141.
    setFixedHeight(int(std::ceil(m_visibleRows * m_rowHeight)) + 1);
}

void ScheduleGrid::setRowHeight(int pixels)
{
    m_rowHeight = std::max(4, pixels);
    setVisibleRows(m_visibleRows);
}

void ScheduleGrid::setErrorRow(int row)
{
    if (row == m_errorRow)
        return;
    const int old = m_errorRow;
    m_errorRow = row;
    // The row that loses the red and the one that gains it both need painting; for -1 rowRect
    // gives an empty rectangle.
    update(rowRect(old));
    update(rowRect(row));
}

double ScheduleGrid::slotWidth() const
{
    // One pixel is kept for the closing hour line, so 385 pixels at 8 hours give 32 slots of 12.
    // The lower bound of 1 keeps slotAt from dividing by zero.
    return double(std::max(1, width() - 1)) / (visibleHours() * slotsPerHour());
}

QPoint ScheduleGrid::pointAt(double slot, double row) const
{
    return QPoint(int((slot - m_firstHour * slotsPerHour()) * slotWidth()),
                  int((row - m_firstRow) * m_rowHeight));
}

QRect ScheduleGrid::rowRect(int row) const
{
    if (row < 0)
        return {};
    return QRect(0, (row - m_firstRow) * m_rowHeight, width(), m_rowHeight + 1);
}

int ScheduleGrid::slotAt(double x) const
{
    // Rounds down rather than towards zero: with 12 pixel slots, x = -5 is one slot before the
    // first visible hour, which is how a drag past the left edge is noticed.
    return int(std::floor(x / slotWidth())) + m_firstHour * slotsPerHour();
}

int ScheduleGrid::rowAt(double y) const
{
    return int(std::floor(y / m_rowHeight)) + m_firstRow;
}

QSize ScheduleGrid::sizeHint() const
{
    return QSize(24 * 8 * 2 + 1, int(std::ceil(m_visibleRows * m_rowHeight)) + 1);
}

QSize ScheduleGrid::minimumSizeHint() const
{
    return QSize(24 * 8 + 1, int(std::ceil(m_visibleRows * m_rowHeight)) + 1);
}

void ScheduleGrid::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.fillRect(e->rect(), Qt::white);
    const int s = slotsPerHour();
    const double sw = slotWidth();
    const int rows = m_matrix ? m_matrix->rows() : 0;
    // Limits the work to rows the dirty area touches. With rows of 20 pixels and row 0 on top, an
    // area from y = 45 to 62 gives rows 2 and 3.
    const int firstRow = std::max(m_firstRow, e->rect().top() / m_rowHeight + m_firstRow);
    const int lastRow =
        std::min(rows, m_firstRow + e->rect().bottom() / m_rowHeight + 1); // exclusive
    const int lastHour = m_firstHour + visibleHours();
    auto x = [&](double hourPos) { return (hourPos - m_firstHour) * s * sw; };
    if (m_matrix) {
        // Bars in grid units: slots across, rows down.
        p.save();
        // The painter applies the later scale first, so this shift is given in pixels, not in
        // slots and rows.
        p.translate(-m_firstHour * s * sw, -m_firstRow * m_rowHeight);
        p.scale(sw, m_rowHeight);
        NewDisplayMatrix(*m_matrix, m_firstHour, firstRow, lastHour, lastRow, p, kNavy, s);
        if (m_errorRow >= firstRow && m_errorRow < lastRow)
            NewDisplayMatrix(*m_matrix, m_firstHour, m_errorRow, lastHour, m_errorRow + 1, p, kRed,
                             s);
        p.restore();
    }
    // Lines over the bars: hour lines 2 wide, half hours grey, a line under every row.
    const double bottom = std::min(height(), (rows - m_firstRow) * m_rowHeight);
    for (int h = m_firstHour; h <= lastHour; ++h) {
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(QPointF(x(h), 0), QPointF(x(h), bottom));
        if (h < lastHour) {
            p.setPen(QPen(kHalfHourGrey, 1));
            p.drawLine(QPointF(x(h + 0.5), 0), QPointF(x(h + 0.5), bottom));
        }
    }
    p.setPen(QPen(Qt::black, 1));
    for (int r = m_firstRow; r <= rows && (r - m_firstRow) * m_rowHeight <= height(); ++r) {
        const int y = (r - m_firstRow) * m_rowHeight;
        p.drawLine(QPointF(0, y), QPointF(x(lastHour), y));
    }
}

void ScheduleGrid::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !m_accept || !m_matrix)
        return;
    const int row = rowAt(e->position().y());
    // Only whole rows the viewport shows take a press, so a row half in view below the last
    // one, or a row without an employee, changes nothing.
    if (!m_matrix->hasRow(row) || (row - m_firstRow + 1) * m_rowHeight > height() ||
        (pressFilter && !pressFilter(row)))
        return;
    m_drag.NewMouseDown(*m_matrix, slotAt(e->position().x()), row, slotsPerHour());
    update(rowRect(row));
    emit pressed(row);
}

void ScheduleGrid::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_drag.active() || !m_matrix)
        return;
    const int c = slotAt(e->position().x());
    const int s = slotsPerHour();
    // Each move past an edge scrolls one hour. With the bar at 6 and 8 hours shown, slots 24 to 55
    // are in view, and slot 56 moves it to 7.
    if (m_hourBar) {
        const int h = m_hourBar->value();
        if (c >= (h + visibleHours()) * s && h < m_hourBar->maximum())
            m_hourBar->setValue(h + 1);
        else if (c < h * s && h > m_hourBar->minimum())
            m_hourBar->setValue(h - 1);
    }
    m_drag.NewMouseMove(*m_matrix, c);
    update(rowRect(m_drag.row()));
    emit dragged(m_drag.row());
}

void ScheduleGrid::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !m_drag.active() || !m_matrix)
        return;
    const int shifts = m_drag.release(*m_matrix);
    // The row is asked for after release, so GridDrag has to keep it once the drag has ended.
    update(rowRect(m_drag.row()));
    emit released(m_drag.row(), shifts);
}

// ---- Hour captions ------------------------------------------------------------------------

HourCaptions::HourCaptions(const QString& prefix, QWidget* parent) : QWidget(parent)
{
    for (int i = 0; i < kHours; ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(prefix + QString::number(i));
        l->setAlignment(Qt::AlignCenter);
        l->setAutoFillBackground(true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, QColor(192, 192, 192));
        pal.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(pal);
        l->hide();
        m_labels[i] = l;
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(fontMetrics().height() + 4);
}

void HourCaptions::setHeaders(int firstHour, int visibleHours, bool twentyFourHour)
{
    m_visible = visibleHours;
    for (int i = 0; i < kHours; ++i) {
        QLabel* l = m_labels[i];
        if (i >= visibleHours) {
            l->hide();
            continue;
        }
        // Hours wrap at midnight: first hour 20 and label 6 give 2. In the 12-hour form both 0 and
        // 12 read 12, and 13 reads 1.
        int hour = (i + firstHour) % 24;
        if (!twentyFourHour) {
            hour %= 12;
            if (hour == 0)
                hour = 12;
        }
        QString text = QString::number(hour);
        if (visibleHours == 8)
            text += QStringLiteral(":00");
        l->setText(text);
        l->show();
    }
    // A change of the number of labels brings no resize event, so they are placed here, after
    // m_visible is set.
    place();
}

QStringList HourCaptions::shownTexts() const
{
    QStringList out;
    for (int i = 0; i < m_visible && i < kHours; ++i)
        out << m_labels[i]->text();
    return out;
}

void HourCaptions::resizeEvent(QResizeEvent*)
{
    place();
}

void HourCaptions::place()
{
    // Each caption is centred on its hour line; the first is cut at the left edge.
    const double hourWidth = double(std::max(1, width() - 1)) / m_visible;
    // With 385 pixels and 8 hours the lines are 48 apart and labels 46 wide: label 0 covers 0 to
    // 23, label 1 covers 25 to 71.
    const int w = std::max(8, int(hourWidth) - 2);
    for (int i = 0; i < m_visible && i < kHours; ++i) {
        const int centre = int(i * hourWidth);
        const int left = std::max(0, centre - w / 2);
        const int right = std::min(width(), centre + w / 2);
        m_labels[i]->setGeometry(left, 0, std::max(1, right - left), height());
    }
}
