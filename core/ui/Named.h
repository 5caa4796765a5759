#pragma once

#include <QString>

// Gives a control the object name tests find it by, where it is created:
// `cmdSave = named(new QPushButton(...), QStringLiteral("cmdSave"));`
template <typename W> W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}
