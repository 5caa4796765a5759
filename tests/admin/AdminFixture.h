#pragma once

#include "Database.h"
#include "Dialogs.h"
#include "Workplace.h"

#include <QObject>
#include <memory>

class ScratchDatabase;
class frmMain;

// Settings the main window reads, put back to their first-run values.
void resetAdminSettings();
// A main window over its own connection to the scratch database, loaded as at start-up.
std::unique_ptr<frmMain> openMain(const ScratchDatabase& scratch);
void setUserDigits(Database& db, int digits);
// One column of the "Default" row (invalid when there is no row).
QVariant defaultField(Database& db, const char* name);

// A control of a window by its object name; the test run stops at once when there is none.
template <typename T> T* control(QObject& window, const char* name)
{
    T* w = window.findChild<T*>(QLatin1String(name));
    if (!w)
        qFatal("no %s named %s", T::staticMetaObject.className(), name);
    return w;
}
