/*
 * Places windows on the screen and keeps their position, size and state in the settings between
 * runs. Placing works in pixels and limits the frame to the screen's available area. WindowPlace
 * stores twips under a section shared by all windows, told apart by a key prefix, so a saved place
 * scales with the screen's resolution.
 */
#include "Placement.h"

#include "ListHelpers.h"
#include "Settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QRect availableArea(const QWidget* w)
{
    QScreen* s = w->screen();
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

// The lower bound is applied last, so a window larger than the area keeps its top left corner
// visible. With an area 1920 wide from 0, a window 800 wide at x 1500 moves to 1120, and one 2000
// wide goes to 0. Without a screen the area is empty and the position stays.
QPoint clamped(const QPoint& at, const QSize& size, const QRect& area)
{
    if (area.isEmpty())
        return at;
    // QRect's right() is left + width - 1, hence the added 1; bottom() works the same way.
    const int x = std::max(area.left(), std::min(at.x(), area.right() + 1 - size.width()));
    const int y = std::max(area.top(), std::min(at.y(), area.bottom() + 1 - size.height()));
    return {x, y};
}

} // namespace

void placeCentred(QWidget* window, const QWidget* over)
{
    const QRect area = availableArea(over ? over : window);
    const QRect o = over ? over->window()->frameGeometry() : area;
    // A window's position is that of its frame (which is still its bare size before it is
    // first mapped; the show event after mapping corrects that).
    const QSize own = window->frameGeometry().size();
    const QPoint centred(o.left() + (o.width() - own.width()) / 2,
                         o.top() + (o.height() - own.height()) / 2);
    window->move(clamped(centred, own, area));
}

void keepOnScreen(QWidget* window)
{
    const QRect area = availableArea(window);
    const QRect f = window->frameGeometry();
    const QPoint at = clamped(f.topLeft(), f.size(), area);
    if (at != f.topLeft())
        window->move(at);
}

namespace {
const QString kSection = QStringLiteral("Window Position");
}

WindowPlace::WindowPlace(const QString& app, const QString& prefix) : m_app(app), m_prefix(prefix)
{
}

// A missing entry and text that is not a number both give the fallback.
double WindowPlace::twips(const QString& key, double fallback) const
{
    bool ok = false;
    const double v = Settings::read(m_app, kSection, m_prefix + key).toDouble(&ok);
    return ok ? v : fallback;
}

int WindowPlace::state() const
{
    return int(twips(QStringLiteral("State"), 0));
}

QSize WindowPlace::size(double defaultWidthTwips, double defaultHeightTwips) const
{
    // A size that was never sensible falls back to the default.
    auto positive = [](double v, double fallback) { return v > 0 ? v : fallback; };
    return {twipsToPixels(positive(twips(QStringLiteral("Width"), 0), defaultWidthTwips)),
            twipsToPixels(positive(twips(QStringLiteral("Height"), 0), defaultHeightTwips))};
}

QPoint WindowPlace::topLeft(const QPoint& fallback) const
{
    // Zero and negative numbers are real coordinates, so NaN marks a missing entry. Each axis
    // falls back by itself.
    const double none = std::numeric_limits<double>::quiet_NaN();
    const double left = twips(QStringLiteral("Left"), none);
    const double top = twips(QStringLiteral("Top"), none);
    return {std::isnan(left) ? fallback.x() : twipsToPixels(left),
            std::isnan(top) ? fallback.y() : twipsToPixels(top)};
}

// The numbers are those stored under State: 0 normal, 1 minimized, 2 maximized or full screen.
int WindowPlace::stateOf(const QWidget* window)
{
    if (window->isMinimized())
        return 1;
    return window->isMaximized() || window->isFullScreen() ? 2 : 0;
}

void WindowPlace::save(const QWidget* window) const
{
    const int s = stateOf(window);
    Settings::write(m_app, kSection, m_prefix + QStringLiteral("State"), QString::number(s));
    // Only a normal window stores its place; otherwise the maximized size would overwrite the one
    // to return to.
    if (s == 0)
        savePlace(window);
}

void WindowPlace::savePlace(const QWidget* window) const
{
    auto put = [this](const QString& key, int pixels) {
        Settings::write(m_app, kSection, m_prefix + key,
                        QString::number(qRound(pixelsToTwips(pixels))));
    };
    // The frame's corner, which is what move() places.
    const QRect f = window->frameGeometry();
    put(QStringLiteral("Left"), f.left());
    put(QStringLiteral("Top"), f.top());
    // Height and width leave out the frame, as resize() expects them, unlike the corner above.
    put(QStringLiteral("Height"), window->height());
    put(QStringLiteral("Width"), window->width());
}
