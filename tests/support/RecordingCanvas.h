#pragma once

#include "PageCanvas.h"

#include <QColor>
#include <QString>
#include <QVector>

// Keeps every call in user units, for checking what a page procedure drew. A text is one unit
// wide per character at 12 points and kLineHeight high, in proportion to the font size.
class RecordingCanvas : public PageCanvas
{
public:
    enum Kind
    {
        Text,
        Line,
        Box
    };
    struct Call
    {
        Kind kind = Text;
        int page = 0;
        double x1 = 0;
        double y1 = 0;
        double x2 = 0;
        double y2 = 0;
        QString text;
        QString family;
        double points = 0;
        bool bold = false;
        int width = 1;
        QColor colour;
    };

    void setScale(double width, double height) override;
    void setFont(const QString& family, double points, bool bold) override;
    void text(double x, double y, const QString& s) override;
    void line(double x1, double y1, double x2, double y2, int width, const QColor& colour) override;
    void box(double x1, double y1, double x2, double y2, const QColor& colour) override;
    double textWidth(const QString& s) const override;
    double textHeight() const override;
    bool newPage() override;

    static constexpr double kLineHeight = 0.97; // at 12 points, as a printed line of Times
    // The height of a recorded text's line.
    static double height(const Call& text) { return kLineHeight * text.points / 12.0; }

    // The calls of one kind, in order.
    QVector<Call> of(Kind kind) const;
    // The first text call whose text is s, or nullptr.
    const Call* findText(const QString& s) const;

    QVector<Call> calls;
    double scaleWidth = 0;
    double scaleHeight = 0;
    int pages = 1;

private:
    // Appends a call of this kind on the current page and hands it back for the rest.
    Call& record(Kind kind, double x1, double y1, double x2, double y2);
    QString m_family;
    double m_points = 12;
    bool m_bold = false;
};
