/*
 * Maps page coordinates in a caller-chosen scale onto a rectangle of the painter's device. Drawing
 * calls convert through at, and the measuring calls apply the inverse factor, so measured sizes
 * can be used directly as coordinates. Call setScale and setFont before drawing or measuring,
 * since text uses the font set on the painter.
 */
#include "PageCanvas.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

PainterCanvas::PainterCanvas(QPainter& painter, const QRectF& area, std::function<bool()> nextPage)
    : m_painter(painter), m_area(area), m_nextPage(std::move(nextPage))
{
    // Unhinted glyphs measure in proportion to the size, so a name is cut at the same letter
    // on the preview at any zoom and on the printer.
    m_font.setHintingPreference(QFont::PreferNoHinting);
}

void PainterCanvas::setScale(double width, double height)
{
    // Both values are divisors in at, so zero or less falls back to 1.
    m_width = width > 0 ? width : 1;
    m_height = height > 0 ? height : 1;
}

void PainterCanvas::setFont(const QString& family, double points, bool bold)
{
    m_font.setFamily(family);
    m_font.setPointSizeF(qMax(points, 0.5));
    m_font.setBold(bold);
    m_painter.setFont(m_font);
}

QPointF PainterCanvas::at(double x, double y) const
{
    // With a width of 200 over an area 1000 pixels wide, x = 50 lands 250 pixels from the left
    // edge.
    return {m_area.left() + x * m_area.width() / m_width,
            m_area.top() + y * m_area.height() / m_height};
}

void PainterCanvas::text(double x, double y, const QString& s)
{
    const QFontMetricsF fm(m_painter.font(), m_painter.device());
    m_painter.setPen(Qt::black);
    // drawText expects the baseline, so the ascent moves the text down from its top left corner.
    m_painter.drawText(at(x, y) + QPointF(0, fm.ascent()), s);
}

void PainterCanvas::line(double x1, double y1, double x2, double y2, int width,
                         const QColor& colour)
{
    const double dpi = m_painter.device() ? m_painter.device()->logicalDpiX() : 96;
    QPen pen(colour);
    // A width of 1 becomes 6.25 pixels at 600 dots per inch.
    pen.setWidthF(width * dpi / 96.0);
    pen.setCapStyle(Qt::FlatCap);
    m_painter.setPen(pen);
    m_painter.drawLine(at(x1, y1), at(x2, y2));
}

void PainterCanvas::box(double x1, double y1, double x2, double y2, const QColor& colour)
{
    // Normalizing lets the corners come in either order.
    m_painter.fillRect(QRectF(at(x1, y1), at(x2, y2)).normalized(), colour);
}

double PainterCanvas::textWidth(const QString& s) const
{
    const QFontMetricsF fm(m_painter.font(), m_painter.device());
    return fm.horizontalAdvance(s) * m_width / m_area.width();
}

double PainterCanvas::textHeight() const
{
    const QFontMetricsF fm(m_painter.font(), m_painter.device());
    return fm.height() * m_height / m_area.height();
}

bool PainterCanvas::newPage()
{
    return m_nextPage ? m_nextPage() : false;
}
