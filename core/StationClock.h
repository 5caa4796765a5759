#pragma once

#include "DateTime.h"

#include <QString>
#include <QVector>

class Database;

// How far a station's clock may differ from the server's before it is named: Config's
// ClockSkewMinutes, 2 minutes when unset.
constexpr int kDefaultClockSkewMinutes = 2;
int clockSkewMinutes(Database& db);

// A station whose own clock differed from the server's by more than the setting when it was
// last seen.
struct SkewedStation
{
    QString station;
    qint64 offsetSeconds = 0; // ahead of the server; negative when behind
    DateTime lastSeen;
};
// Stations whose clock is off, by name; an empty list and a message in error when they could
// not be read.
QVector<SkewedStation> skewedStations(Database& db, QString* error);
// "Station B clock 10 h 3 min ahead of the server"
QString skewText(const SkewedStation& s);

// Measures this machine's clock against the server's (on SQLite the machine is the server, and
// a clock set by hand stands for it: 0)
// and puts the station's clock right when it is a clock that follows the server (OffsetClock).
// False when the server could not be asked; aheadSecs is then left alone.
bool followServerClock(Database& db, qint64& aheadSecs);
