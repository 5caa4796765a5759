#pragma once

#include "DateTime.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

class PrivateServer;

// The reliability suite: station processes punching at once, killed at random, a server that
// restarts under them, stations that keep punching while their server is stopped, and files
// that are not databases.
namespace soak {

// The worker's password comes through the environment, never the command line.
inline const char* kPasswordVariable = "ZELMORA_SOAK_PASSWORD";

// One punching process: M punches over E employees through the station's punch code, one line
// on standard output for each punch acknowledged ("IN user time" / "OUT record user time
// minutes") or refused ("REFUSED ..."), written and flushed before the next punch starts.
int runWorker(const QStringList& args);

// One station with a queue file of its own, punching until a given moment while its server may
// be away: punches it cannot send are kept in the queue ("QUEUED punchId user time in|out",
// with "unanswered" after it when the server may hold the punch already) and sent once the
// server answers; before it exits it sends whatever is left.
int runOfflineWorker(const QStringList& args);

// Punch times: a shared made-up calendar in which each real millisecond is a second, so that
// punches of different processes keep their real order and rarely share a second.
DateTime punchTime(qint64 startMs);
// A punch time as the workers print it: one word.
QString timeWord(const DateTime& t);

// A database and the password of its login.
struct Run
{
    QString location;
    QString password;
};

// The punches the processes reported, from their output.
struct Acks
{
    struct Queued
    {
        QString userId;
        QString moment; // as the database prints it
        bool clockIn = true;
        bool unanswered = false;
    };
    QHash<QPair<QString, QString>, int> ins; // user, time in -> times acknowledged
    QHash<qint64, QString> outs;             // record -> time out
    QHash<QString, Queued> queued;           // punch ID -> the punch kept at a station
    int refused = 0;
    int lines = 0;
    void read(const QByteArray& output);
};

struct Tally
{
    QString engine;
    QString phase;
    int attempted = 0;
    int acknowledged = 0;
    int refused = 0;
    int lost = 0;           // acknowledged, and not in the database (kept ones included)
    int doubled = 0;        // written more often than punched, by employee and moment
    int twoOpen = 0;        // employees with more than one open Work record
    int wrongTotals = 0;    // TotalTime not the minutes between its times (unflagged records)
    int unacknowledged = 0; // saved, but the process died before saying so (crash phase)
    // The punches kept at stations while their server was away (offline phase).
    struct Offline
    {
        int queued = 0;    // acknowledged as kept at the station
        int forwarded = 0; // on the server as ordinary punches
        int flagged = 0;   // on the server, marked for review
        int lost = 0;      // on the server neither by punch ID nor, when unanswered, by time
        int doubled = 0;   // on the server more than once, by punch ID
        int left = 0;      // still in a queue file when every station had stopped
        // Unflagged records of one employee with overlapping times, one of them sent from a
        // queue: hours paid twice.
        int overlapping = 0;
        int killed = 0;     // stations killed while the server was away, and started again
        int killedKept = 0; // punches waiting in their queue files when they were killed
    };
    bool hasOffline = false;
    Offline offline;
    QString integrity = QStringLiteral("ok");
    bool passed() const
    {
        return lost == 0 && doubled == 0 && twoOpen == 0 && wrongTotals == 0 &&
               offline.doubled == 0 && offline.left == 0 && offline.overlapping == 0 &&
               integrity == QLatin1String("ok");
    }
};

// Compares the database with the acknowledgements: every acknowledged punch there once, one
// open record per employee at most, and the hours of every unflagged record right.
void check(const Run& run, const Acks& acks, Tally& t);

// The offline phase on a server the suite may stop: stations punch, the server is stopped for
// offlineMs and started again, one station is killed meanwhile and started again on its queue
// file; then every queue must be empty and every punch on the server once.
Tally offlinePhase(PrivateServer& server, int stations, int employees, int offlineMs);

// The bad-file cases; returns false when one was opened without a word or written to.
bool runBadFiles(QStringList& report);

} // namespace soak
