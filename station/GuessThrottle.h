#pragma once

#include "DateTime.h"

#include <QHash>
#include <QString>

// Slows the guessing of employee passwords at a station. After kFreeTries wrong passwords for
// one employee, each further try must wait a delay that doubles with every wrong password (1 s,
// 2 s, 4 s, ...) up to kMaxDelaySecs. A correct password clears the count; nobody is locked out
// for good. Times come from the caller (the station's Clock).
class GuessThrottle
{
public:
    static constexpr int kFreeTries = 5;
    static constexpr qint64 kMaxDelaySecs = 60;

    // Seconds the employee must still wait before the next try; 0: may try now.
    qint64 secondsToWait(const QString& userId, const DateTime& now) const;
    void recordFailure(const QString& userId, const DateTime& now);
    void recordSuccess(const QString& userId);
    // Wrong passwords since the last correct one.
    int failures(const QString& userId) const;
    // The delay that follows the given count of wrong passwords.
    static qint64 delayAfter(int failures);

private:
    struct Entry
    {
        int failures = 0;
        DateTime nextTry;
    };
    QHash<QString, Entry> m_entries;
};
