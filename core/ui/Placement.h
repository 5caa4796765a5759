#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

class QWidget;

// Where the programs' own windows open: centred over the window that opens them (or over the
// screen when none does), and never partly off the screen's available area. Call from a
// showEvent, once the window has its final size.
void placeCentred(QWidget* window, const QWidget* over);
// Moves a shown window back inside the available area of its screen; a window larger than the
// area keeps its top-left corner inside it.
void keepOnScreen(QWidget* window);

// A window's size and place kept in the settings store between runs: in twips, in the
// application's "Window Position" section, under keys that begin with `prefix` ("Left", "Top",
// "Height", "Width", and "State" for a program's main window: 0 normal, 1 minimised,
// 2 maximised). Size and place are kept only for the normal state, so that a minimised or
// maximised window comes back to its last normal place.
class WindowPlace
{
public:
    explicit WindowPlace(const QString& app, const QString& prefix = {});

    // The stored state; 0 when none is stored.
    int state() const;
    // The stored size in pixels, or the given one in twips where none (or none above zero) is.
    QSize size(double defaultWidthTwips, double defaultHeightTwips) const;
    // The stored top-left corner in pixels; `fallback` (pixels) for a coordinate not stored.
    QPoint topLeft(const QPoint& fallback) const;

    // The state the store keeps for a shown window.
    static int stateOf(const QWidget* window);
    // Writes the window's state and, when it is normal, its place and size.
    void save(const QWidget* window) const;
    // Writes the place and size only, for a window whose state is not kept.
    void savePlace(const QWidget* window) const;

private:
    double twips(const QString& key, double fallback) const;

    QString m_app;
    QString m_prefix;
};
