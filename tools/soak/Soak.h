#pragma once

#include "DateTime.h"

#include <QString>
#include <QStringList>

// The reliability suite: station processes punching at once, killed at random, a server that
// restarts under them, and files that are not databases.
namespace soak {

// The worker's password comes through the environment, never the command line.
inline const char* kPasswordVariable = "ZELMORA_SOAK_PASSWORD";

// One punching process: M punches over E employees through the station's punch code, one line
// on standard output for each punch acknowledged ("IN user time" / "OUT record user time
// minutes") or refused ("REFUSED ..."), written and flushed before the next punch starts.
int runWorker(const QStringList& args);

// Punch times: a shared made-up calendar in which each real millisecond is a second, so that
// punches of different processes keep their real order and rarely share a second.
DateTime punchTime(qint64 startMs);

struct Tally
{
    QString engine;
    QString phase;
    int attempted = 0;
    int acknowledged = 0;
    int refused = 0;
    int lost = 0;           // acknowledged, and not in the database
    int doubled = 0;        // written more often than punched
    int twoOpen = 0;        // employees with more than one open Work record
    int wrongTotals = 0;    // TotalTime not the minutes between its times
    int unacknowledged = 0; // saved, but the process died before saying so (crash phase)
    QString integrity = QStringLiteral("ok");
    bool passed() const
    {
        return lost == 0 && doubled == 0 && twoOpen == 0 && wrongTotals == 0 &&
               integrity == QLatin1String("ok");
    }
};

// The bad-file cases; returns false when one was opened without a word or written to.
bool runBadFiles(QStringList& report);

} // namespace soak
