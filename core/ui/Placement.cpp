#include "Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

QRect availableArea(const QWidget* w)
{
    QScreen* s = w->screen();
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

QPoint clamped(const QPoint& at, const QSize& size, const QRect& area)
{
    if (area.isEmpty())
        return at;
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
