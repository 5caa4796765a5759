/*
 * Filters the key presses of a row of fields, so that Enter commits one field and then hands the
 * focus to the next.
 */
#include "EnterChain.h"

#include <QKeyEvent>
#include <QLineEdit>

EnterChain::EnterChain(const QVector<QLineEdit*>& fields, QWidget* after,
                       std::function<void(int field)> apply, QObject* parent)
    : QObject(parent), m_fields(fields), m_after(after), m_apply(std::move(apply))
{
    for (QLineEdit* f : m_fields)
        f->installEventFilter(this);
}

bool EnterChain::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    const int i = m_fields.indexOf(watched);
    if (i < 0)
        return false;
    m_apply(i);
    QWidget* next = i + 1 < m_fields.size() ? m_fields[i + 1] : m_after;
    if (next->isEnabled())
        next->setFocus(Qt::TabFocusReason);
    // The key is swallowed here, so the field does not handle Enter itself and the time is applied
    // just once.
    return true;
}
