#pragma once

#include "Database.h"

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class ScratchDatabase;
class frmMain;

using TestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<TestFactory>& adminTestFactories();

template <typename T> struct RegisterAdminTest
{
    RegisterAdminTest()
    {
        adminTestFactories().push_back([] { return std::make_unique<T>(); });
    }
};
#define ZEL_REGISTER_TEST(T) static RegisterAdminTest<T> s_register##T

// Settings the main window reads, put back to their first-run values.
void resetAdminSettings();
// A main window over its own connection to the scratch database, loaded as at start-up.
std::unique_ptr<frmMain> openMain(const ScratchDatabase& scratch);

void addEmployee(Database& db, const QString& id, const QString& name, const QString& password = {},
                 bool fingerprint = false);
// One clock record, one personal value, one template and one week schedule for the employee.
void addEmployeeRows(Database& db, const QString& id, int personalFieldId);
int countRows(Database& db, const QString& table, const QString& userId);
int addPersonalField(Database& db, const QString& description);
int addTemplate(Database& db, const QString& name);
void setUserDigits(Database& db, int digits);

// Acts on the next visible window of type T once a modal loop shows it.
template <typename T> void onDialog(std::function<void(T*)> act)
{
    // Owned by the application, and given up after a while, so a dialog that never comes
    // cannot leave it acting on a later test's window.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    auto deadline = std::make_shared<int>(1000);
    QObject::connect(timer, &QTimer::timeout, [timer, act, deadline] {
        if (--*deadline < 0) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<T*>(w);
            if (d && d->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(d);
                return;
            }
        }
    });
    timer->start();
}
