// The station window's side of punching while the server cannot be reached: what it says of a
// punch kept in the queue file, and the queue sent once the server answers.
#include "frmZelpunch.h"

#include "Devices.h"
#include "OfflineQueue.h"
#include "VMessage.h"

#include <QLabel>
#include <QPushButton>
#include <QThread>

void frmZelpunch::announceUnknownOffline(const QString& userId)
{
    beepThree();
    nShowMessage(QStringLiteral("The server cannot be reached, and employee %1 is not known to "
                                "this station.\rThis punch was not recorded: please try again "
                                "later.")
                     .arg(userId),
                 QStringLiteral("Server Unreachable"), kInform, this, 10000);
}

// Tells the employee how an offline punch ended. NotKept is the one result handled as a failure;
// every other value falls through to the recorded message, so a caller must have tried the queue
// first.
void frmZelpunch::announceKept(const StationPunch::Punch& p)
{
    if (p.result == StationPunch::Result::NotKept) {
        beepThree();
        nShowMessage(QStringLiteral("The server cannot be reached, and this punch could not be "
                                    "kept at the station either:") +
                         QLatin1Char('\r') + p.error,
                     QStringLiteral("Error!"), kInform, this, 10000);
        return;
    }
    // Two beeps: recorded, but not yet on the server.
    Beep();
    // The pause keeps the two beeps apart and blocks this thread meanwhile; zero or less skips it,
    // which also keeps a negative number out of the cast to ulong.
    if (nBeepPauseMs > 0)
        QThread::msleep(ulong(nBeepPauseMs));
    Beep();
    nShowMessage((p.clockIn ? QStringLiteral("Clock-in recorded at this station.")
                            : QStringLiteral("Clock-out recorded at this station.")) +
                     QLatin1Char('\r') +
                     QStringLiteral("The server cannot be reached now; your punch will be sent "
                                    "as soon as it is back."),
                 QStringLiteral("Recorded Offline"), kInform, this, 5000);
    showOfflineMark();
}

void frmZelpunch::showOfflineMark()
{
    // count() gives 0 for an unreadable file as well as for an empty queue, so both take the last
    // wording below.
    const int n = offline ? offline->count() : 0;
    if (n == 1)
        lblOffline->setText(QStringLiteral("Offline: 1 punch waiting for the server"));
    else if (n > 1)
        lblOffline->setText(QStringLiteral("Offline: %1 punches waiting for the server").arg(n));
    else
        lblOffline->setText(QStringLiteral("Offline: the server cannot be reached"));
    // Waiting punches keep the label up even once the server answers: 2 waiting show it, 0 waiting
    // only while serverAway() holds, and without a queue it stays hidden.
    lblOffline->setVisible(n > 0 || (offline && m_punch->serverAway()));
}
