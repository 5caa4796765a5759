#pragma once

#include "CountingBar.h"
#include "Named.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QString>

// Small builders the administration window's tabs share for their controls.
namespace tabcontrols {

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

// The address and phone frames, laid out the same wherever an employee's details show.
inline void layAddress(QGroupBox* frame, QLineEdit* street, QLineEdit* city, QLineEdit* state,
                       QLineEdit* zip)
{
    auto* la = new QGridLayout(frame);
    la->addWidget(new QLabel(QStringLiteral("Street:")), 0, 0);
    la->addWidget(street, 0, 1, 1, 3);
    la->addWidget(new QLabel(QStringLiteral("City:")), 1, 0);
    la->addWidget(city, 1, 1, 1, 3);
    la->addWidget(new QLabel(QStringLiteral("State:")), 2, 0);
    la->addWidget(state, 2, 1);
    la->addWidget(new QLabel(QStringLiteral("Zip:")), 2, 2);
    la->addWidget(zip, 2, 3);
}

inline void layPhones(QGroupBox* frame, QLineEdit* phone1, QLineEdit* phone2)
{
    auto* lp = new QGridLayout(frame);
    lp->addWidget(new QLabel(QStringLiteral("Phone 1:")), 0, 0);
    lp->addWidget(phone1, 0, 1);
    lp->addWidget(new QLabel(QStringLiteral("Phone 2:")), 1, 0);
    lp->addWidget(phone2, 1, 1);
}

} // namespace tabcontrols
