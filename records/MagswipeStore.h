#pragma once

#include "MagswipeDecoder.h"

#include <QSet>
#include <QString>
#include <QVector>

class Database;

// Writing a card reader download into HoursWorked, apart from the window.
namespace MagswipeStore {

// The downloaded records (by index) that an existing work record already holds: same employee,
// same clock-in and clock-out. A second download after a lost acknowledgement shows up here.
bool findDuplicates(Database& db, const QVector<CardRecord>& records, QVector<int>* out,
                    QString* error = nullptr);

enum class Result
{
    Stored,
    OpenFailed,
    WriteFailed
};

// Adds one completed, paid work record per downloaded record (except those in skip), all in
// one transaction: either every row is stored or none is.
Result store(Database& db, const QVector<CardRecord>& records, const QSet<int>& skip = {},
             int* stored = nullptr, QString* error = nullptr);

} // namespace MagswipeStore
