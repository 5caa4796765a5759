#pragma once

#include "MagswipeDecoder.h"
#include "TimeCalc.h"

#include <QSet>
#include <QString>
#include <QVector>

class Database;

// Writing a card reader download into HoursWorked, apart from the window.
namespace MagswipeStore {

// Whether a readable record's hours can be right, by the one rule of the core, with the
// worked minutes counted on the configuration's rounding grid.
HoursFault hoursFault(const CardRecord& r, int roundTo);

// The downloaded records (by index) that an existing work record already holds: same employee,
// same clock-in and clock-out. A second download after a lost acknowledgement shows up here.
bool findDuplicates(Database& db, const QVector<CardRecord>& records, QVector<int>* out,
                    QString* error = nullptr);

enum class Result
{
    Stored,
    OpenFailed,
    WriteFailed,
    ClosedPeriod // a record's clock-in lies in a closed pay period: nothing stored
};

// Adds one completed work record per readable downloaded record (except those in skip), all
// in one transaction: either every row is stored or none is. A record whose hours cannot be
// right is stored unpaid, for a supervisor to correct; unreadable records are never stored.
// Every row is audited as written by the card reader download.
Result store(Database& db, const QVector<CardRecord>& records, const QSet<int>& skip = {},
             int* stored = nullptr, QString* error = nullptr);

} // namespace MagswipeStore
