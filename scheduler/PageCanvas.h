#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QVector>
#include <functional>

class QPainter;

// A printed page in its own user scale: x across, y down, (0, 0) the top left corner of the
// printable area and (width, height) of setScale its bottom right. Font sizes are points on the
// physical page, so a page drawn small (a zoomed-out preview) passes a smaller size.
class PageCanvas
{
public:
    virtual ~PageCanvas() = default;
    virtual void setScale(double width, double height) = 0;
    virtual void setFont(const QString& family, double points, bool bold) = 0;
    // The text's top left corner at (x, y).
    virtual void text(double x, double y, const QString& s) = 0;
    // Widths count as screen pixels at 96 dots per inch of the physical page.
    virtual void line(double x1, double y1, double x2, double y2, int width = 1,
                      const QColor& colour = Qt::black) = 0;
    virtual void box(double x1, double y1, double x2, double y2, const QColor& colour) = 0;
    // The printed width of a text in the current font, in user units.
    virtual double textWidth(const QString& s) const = 0;
    // The height of a line of text in the current font (ascent and descent), in user units.
    virtual double textHeight() const = 0;
    // Ends the page and starts another; false when the device refuses.
    virtual bool newPage() = 0;
};

// Paints with an active painter into an area of its device, in device pixels. Point sizes and
// line widths follow the device's resolution, so every device shows the same page.
class PainterCanvas : public PageCanvas
{
public:
    PainterCanvas(QPainter& painter, const QRectF& area, std::function<bool()> nextPage = {});

    void setScale(double width, double height) override;
    void setFont(const QString& family, double points, bool bold) override;
    void text(double x, double y, const QString& s) override;
    void line(double x1, double y1, double x2, double y2, int width, const QColor& colour) override;
    void box(double x1, double y1, double x2, double y2, const QColor& colour) override;
    double textWidth(const QString& s) const override;
    double textHeight() const override;
    bool newPage() override;

private:
    QPointF at(double x, double y) const;

    QPainter& m_painter;
    QRectF m_area;
    std::function<bool()> m_nextPage;
    double m_width = 1;
    double m_height = 1;
    QFont m_font;
};
