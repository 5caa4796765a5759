#pragma once

#include "CountingBar.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QString>

// Small builders the administration window's tabs share for their controls.
namespace tabcontrols {

template <typename W> W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

// A box that shows a value and takes no typing.
inline QLineEdit* lockedBox(QWidget* parent, const QString& name)
{
    auto* box = named(new QLineEdit(parent), name);
    box->setReadOnly(true);
    return box;
}

inline QGroupBox* frame(const QString& title, QWidget* parent, const QString& name)
{
    return named(new QGroupBox(title, parent), name);
}

inline QScrollBar* bar(Qt::Orientation o, int lo, int hi, QWidget* parent, const QString& name)
{
    auto* b = named(new QScrollBar(o, parent), name);
    b->setRange(lo, hi);
    b->setPageStep(1);
    if (o == Qt::Horizontal) {
        b->setMinimumWidth(160);
    } else {
        makeCountingBar(b);
        b->setFixedHeight(34);
    }
    return b;
}

// The box beside a scroll bar that shows its value.
inline QLineEdit* numberBox(QWidget* parent, const QString& name)
{
    auto* b = lockedBox(parent, name);
    b->setFixedWidth(44);
    b->setAlignment(Qt::AlignRight);
    return b;
}

} // namespace tabcontrols
