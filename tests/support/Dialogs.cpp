/*
 * After a failed check, polls every 10 ms for an active modal window and dismisses it, until
 * another test function is running.
 */
#include "Dialogs.h"

#include <QByteArray>
#include <QDialog>
#include <QTest>

void closeModalsAfterFailure()
{
    if (!QTest::currentTestFailed())
        return;
    const QByteArray function = QTest::currentTestFunction();
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, function] {
        if (QTest::currentTestFunction() != function) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        if (QWidget* w = QApplication::activeModalWidget()) {
            // reject() ends a dialog's exec() as cancelled; other modal widgets can only be
            // closed.
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            else
                w->close();
        }
    });
    timer->start();
}
