#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Once a check has failed in the current test function, closes every modal window that opens
// until that function ends, so the test returns and reports the failure instead of waiting for
// the watchdog.
void closeModalsAfterFailure();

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
                closeModalsAfterFailure();
                return;
            }
        }
    });
    timer->start();
}

// The child of a window with the given objectName; ends the test program when there is none, so
// that a renamed control never passes for one that is missing.
template <typename T> T* part(const QObject* window, const char* name)
{
    T* c = window->findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qFatal("No %s named %s", T::staticMetaObject.className(), name);
    return c;
}
template <typename T, typename W> T* part(const std::unique_ptr<W>& window, const char* name)
{
    return part<T>(window.get(), name);
}
