/*
 * Turns the mouse events of registered controls into a delayed hint label. The event filter hands
 * a control's text to show(), which starts a repeating 300 ms timer; each tick runs place(), which
 * checks that the hint may still stand and moves it beside the pointer. An empty text passed to
 * show() stops the timer and hides the label.
 */
#include "PopUpHelp.h"

#include "ListHelpers.h"

#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <algorithm>

PopUpHelp::PopUpHelp(QWidget* window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("popUpHelp"));
    m_label = new QLabel(window);
    m_label->setObjectName(QStringLiteral("txtPopUp"));
    m_label->setStyleSheet(
        QStringLiteral("QLabel { background: #ffffe1; color: black; border: 1px solid black; }"));
    m_label->hide();
    m_label->installEventFilter(this);
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("tmrPopUp"));
    m_timer->setInterval(300);
    connect(m_timer, &QTimer::timeout, this, &PopUpHelp::place);
}

void PopUpHelp::addHint(QWidget* w, const QString& text, const QString& position)
{
    m_hints.insert(w, {text, position});
    w->setMouseTracking(true);
    w->installEventFilter(this);
}

void PopUpHelp::addEnder(QWidget* w)
{
    addHint(w, QString(), QString());
}

bool PopUpHelp::eventFilter(QObject* watched, QEvent* e)
{
    const bool pointer = e->type() == QEvent::Enter || e->type() == QEvent::MouseMove;
    if (watched == m_label) {
        // The label lies on the window itself, so the pointer can run onto it; hiding it uncovers
        // the control beneath until the next tick places it again.
        if (pointer)
            m_label->hide();
        return false;
    }
    if (pointer) {
        auto it = m_hints.constFind(watched);
        if (it != m_hints.constEnd()) {
            auto* w = static_cast<QWidget*>(watched);
            // A move over the same control while the timer runs does nothing, so small movements
            // do not keep restarting the pause.
            if (it->first.isEmpty() || !w->isEnabled()) {
                show(QString());
            } else if (e->type() == QEvent::Enter || !m_timer->isActive() || m_text != it->first) {
                show(it->first, it->second);
                // Set after show(), which clears m_source.
                m_source = w;
            }
        }
    }
    return false;
}

void PopUpHelp::show(const QString& text, const QString& position)
{
    m_timer->stop();
    m_source = nullptr;
    if (text.isEmpty()) {
        m_label->hide();
        return;
    }
    m_text = text;
    m_position = position.isEmpty() ? QStringLiteral("BOTTOMLEFT") : position;
    m_timer->start();
}

void PopUpHelp::place()
{
    if (m_enabled && !m_enabled())
        return;
    if (m_source && (!m_source->isEnabled() || !m_source->isVisible())) {
        show(QString());
        return;
    }
    const QPoint global = QCursor::pos();
    const QRect g = m_window->frameGeometry();
    if (global.x() < g.left() || global.x() > g.right()) {
        show(QString());
        return;
    }
    const QPoint p = m_window->mapFromGlobal(global);
    const QString shown = QLatin1Char(' ') + m_text.trimmed() + QLatin1Char(' ');
    m_label->setText(shown);
    const int h = twipsToPixels(275);
    const int w = m_label->fontMetrics().horizontalAdvance(shown) + twipsToPixels(100);
    m_label->resize(w, h);
    const QString pos = m_position.toUpper();
    int top = 0;
    int left = 0;
    if (pos == QLatin1String("TOPLEFT")) {
        top = p.y() - h - twipsToPixels(500);
        left = p.x() - w - twipsToPixels(200);
    } else if (pos == QLatin1String("TOPRIGHT")) {
        top = p.y() - h - twipsToPixels(500);
        left = p.x() + twipsToPixels(200);
    } else if (pos == QLatin1String("BOTTOMLEFT")) {
        top = p.y();
        left = p.x() - w - twipsToPixels(200);
    } else if (pos == QLatin1String("BOTTOMRIGHT")) {
        top = p.y();
        left = p.x() + twipsToPixels(200);
    } else {
        return;
    }
    // Near an edge the box goes to the pointer's other side rather than being cut off (not
    // under the pointer, which would hide it again), and stays inside the window.
    const int gap = twipsToPixels(200);
    // For example, with the pointer at 250 in a window 300 wide, a box of 100 and a gap of 13,
    // BOTTOMRIGHT gives left 263; the box would end at 363, so it flips to 250 - 100 - 13 = 137.
    if (left < 0)
        left = p.x() + gap;
    else if (left + w > m_window->width())
        left = p.x() - w - gap;
    if (top < 0)
        top = p.y();
    else if (top + h > m_window->height())
        top = p.y() - h - twipsToPixels(500);
    // The outer max wins when the box is larger than the window: the inner value is then negative,
    // and 0 keeps the start of the text visible.
    left = std::max(0, std::min(left, m_window->width() - w));
    top = std::max(0, std::min(top, m_window->height() - h));
    m_label->move(left, top);
    m_label->raise();
    m_label->show();
}
