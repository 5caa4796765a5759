/*
 * Records drawing calls as data instead of painting them, so a test can check what a page holds
 * and where. setFont only keeps state, which text copies into its record and the measuring methods
 * use, so the font must be set before either. Coordinates are kept as given; setScale stores the
 * scale but converts nothing.
 */
#include "RecordingCanvas.h"

void RecordingCanvas::setScale(double width, double height)
{
    scaleWidth = width;
    scaleHeight = height;
}

void RecordingCanvas::setFont(const QString& family, double points, bool bold)
{
    m_family = family;
    m_points = points;
    m_bold = bold;
}

// Pages count from 1 but calls store them from 0. The returned reference points into calls, so
// finish filling it in before the next call is recorded.
RecordingCanvas::Call& RecordingCanvas::record(Kind kind, double x1, double y1, double x2,
                                               double y2)
{
    Call c;
    c.kind = kind;
    c.page = pages - 1;
    c.x1 = x1;
    c.y1 = y1;
    c.x2 = x2;
    c.y2 = y2;
    calls << c;
    return calls.last();
}

void RecordingCanvas::text(double x, double y, const QString& s)
{
    Call& c = record(Text, x, y, 0, 0);
    c.text = s;
    c.family = m_family;
    c.points = m_points;
    c.bold = m_bold;
}

void RecordingCanvas::line(double x1, double y1, double x2, double y2, int width,
                           const QColor& colour)
{
    Call& c = record(Line, x1, y1, x2, y2);
    c.width = width;
    c.colour = colour;
}

void RecordingCanvas::box(double x1, double y1, double x2, double y2, const QColor& colour)
{
    record(Box, x1, y1, x2, y2).colour = colour;
}

// Four characters at 6 points measure 4 * 6 / 12 = 2 units.
double RecordingCanvas::textWidth(const QString& s) const
{
    return s.size() * m_points / 12.0;
}

double RecordingCanvas::textHeight() const
{
    return kLineHeight * m_points / 12.0;
}

bool RecordingCanvas::newPage()
{
    ++pages;
    return true;
}

QVector<RecordingCanvas::Call> RecordingCanvas::of(Kind kind) const
{
    QVector<Call> out;
    for (const Call& c : calls)
        if (c.kind == kind)
            out << c;
    return out;
}

const RecordingCanvas::Call* RecordingCanvas::findText(const QString& s) const
{
    for (const Call& c : calls)
        if (c.kind == Text && c.text == s)
            return &c;
    return nullptr;
}
