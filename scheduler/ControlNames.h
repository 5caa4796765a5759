#pragma once

#include <QString>

// Gives a new control of the scheduler's windows its name, by which tests and the screenshots
// find it.
template <typename T> T* named(T* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}
