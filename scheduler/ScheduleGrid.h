#pragma once

#include "GridDrag.h"

#include <QWidget>
#include <functional>

class QColor;
class QLabel;
class QPainter;
class QScrollBar;

// Fills the set quarters of rows firstRow .. endRow − 1, hours firstHour .. endHour − 1, on a
// surface that measures x in slots (slotsPerHour to the hour) and y in rows.
void NewDisplayMatrix(const QuarterMatrix& m, int firstHour, int firstRow, int endHour, int endRow,
                      QPainter& surface, const QColor& colour, int slotsPerHour);

// An hour grid of the scheduler: rows of quarter hours painted from a matrix it does not own.
// Drawing and hit-testing go through one transform from slots (x) and rows (y) to pixels, so
// what is painted and what a press changes are always the same row of the same matrix.
class ScheduleGrid : public QWidget
{
    Q_OBJECT
public:
    explicit ScheduleGrid(QWidget* parent = nullptr);

    // The zoom entries "8 hours", "16 hours", "24 hours".
    static int visibleHoursOf(int zoom) { return zoom == 0 ? 8 : zoom == 1 ? 16 : 24; }
    static int slotsPerHourOf(int zoom) { return zoom == 0 ? 4 : 2; }

    void setMatrix(QuarterMatrix* m);
    QuarterMatrix* matrix() const { return m_matrix; }
    void setZoom(int zoom);
    int zoom() const { return m_zoom; }
    int visibleHours() const { return visibleHoursOf(m_zoom); }
    int slotsPerHour() const { return slotsPerHourOf(m_zoom); }
    void setFirstHour(int hour);
    int firstHour() const { return m_firstHour; }
    void setFirstRow(int row);
    int firstRow() const { return m_firstRow; }
    // Rows the viewport shows; a fraction shows part of the next row.
    void setVisibleRows(double rows);
    void setRowHeight(int pixels);
    int rowHeight() const { return m_rowHeight; }
    // The row painted red while it holds too many shifts; -1 for none.
    void setErrorRow(int row);
    int errorRow() const { return m_errorRow; }
    // Presses are taken only while input is accepted and the filter (when set) allows the row.
    void setAcceptInput(bool on) { m_accept = on; }
    bool acceptsInput() const { return m_accept; }
    std::function<bool(int row)> pressFilter;
    // Moved by one hour when a drag passes an edge of the viewport.
    void setHourBar(QScrollBar* bar) { m_hourBar = bar; }

    const GridDrag& drag() const { return m_drag; }
    // The pixel at the given grid position (slot and row units, first visible hour and row
    // taken into account).
    QPoint pointAt(double slot, double row) const;
    QRect rowRect(int row) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void pressed(int row);
    void dragged(int row);
    void released(int row, int shifts);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    double slotWidth() const;
    int slotAt(double x) const;
    int rowAt(double y) const;

    QuarterMatrix* m_matrix = nullptr;
    GridDrag m_drag;
    QScrollBar* m_hourBar = nullptr;
    int m_zoom = 0;
    int m_firstHour = 0;
    int m_firstRow = 0;
    double m_visibleRows = 7;
    int m_rowHeight = 20;
    int m_errorRow = -1;
    bool m_accept = false;
};

// The hour captions above a grid, one label per visible hour centred on its hour line.
class HourCaptions : public QWidget
{
    Q_OBJECT
public:
    // Labels are named prefix0 ... prefix23.
    HourCaptions(const QString& prefix, QWidget* parent = nullptr);
    void setHeaders(int firstHour, int visibleHours, bool twentyFourHour);
    QLabel* label(int i) const { return m_labels[i]; }
    QStringList shownTexts() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void place();
    QLabel* m_labels[kHours];
    int m_visible = 8;
};
