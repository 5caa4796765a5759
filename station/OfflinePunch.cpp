// The station window's side of punching while the server cannot be reached: the decision
// from the queue file, the punch kept there, and the queue sent once the server answers.
#include "frmZelpunch.h"

#include "Devices.h"
#include "OfflineForwarder.h"
#include "OfflineQueue.h"
#include "VMessage.h"

#include <QLabel>
#include <QPushButton>
#include <QThread>

bool frmZelpunch::decideOffline(const QString& userId)
{
    const std::optional<CachedEmployee> cached = offline->employee(userId);
    const std::optional<bool> next = cached ? offline->nextIsClockIn(*cached) : std::nullopt;
    showOfflineMark();
    if (!cached || !next) {
        beepThree();
        nShowMessage(QStringLiteral("The server cannot be reached, and employee %1 is not known "
                                    "to this station.\rThis punch was not recorded: please try "
                                    "again later.")
                         .arg(userId),
                     QStringLiteral("Server Unreachable"), kInform, this, 10000);
        return false;
    }
    bNextIsClockIn = *next;
    m_decidedRecordId = 0;
    m_punchOffline = true;
    // The server's row of an earlier employee must not stand in for this one.
    dsEmployees.reset();
    m_offlineEmployee = cached;
    return true;
}

void frmZelpunch::queuePunch(const QString& userId, bool clockIn, const DateTime& t,
                             bool maybeLanded)
{
    if (!offline->enqueue(userId, t, clockIn, maybeLanded)) {
        beepThree();
        nShowMessage(QStringLiteral("The server cannot be reached, and this punch could not be "
                                    "kept at the station either:") +
                         QLatin1Char('\r') + offline->lastError(),
                     QStringLiteral("Error!"), kInform, this, 10000);
        return;
    }
    // Two beeps: recorded, but not yet on the server.
    Beep();
    if (nBeepPauseMs > 0)
        QThread::msleep(ulong(nBeepPauseMs));
    Beep();
    nShowMessage((clockIn ? QStringLiteral("Clock-in recorded at this station.")
                          : QStringLiteral("Clock-out recorded at this station.")) +
                     QLatin1Char('\r') +
                     QStringLiteral("The server cannot be reached now; your punch will be sent "
                                    "as soon as it is back."),
                 QStringLiteral("Recorded Offline"), kInform, this, 5000);
    showOfflineMark();
}

void frmZelpunch::sendQueued()
{
    if (!offline)
        return;
    OfflineForwarder(*db, *offline).catchUp();
    showOfflineMark();
}

void frmZelpunch::noteOpenState(const QString& userId, const std::optional<DateTime>& openSince)
{
    if (offline)
        offline->noteOpenState(userId, openSince);
}

void frmZelpunch::showOfflineMark()
{
    const int n = offline ? offline->count() : 0;
    if (n == 1)
        lblOffline->setText(QStringLiteral("Offline: 1 punch waiting for the server"));
    else if (n > 1)
        lblOffline->setText(QStringLiteral("Offline: %1 punches waiting for the server").arg(n));
    else
        lblOffline->setText(QStringLiteral("Offline: the server cannot be reached"));
    lblOffline->setVisible(n > 0 || (offline && db->connectionLost()));
}
