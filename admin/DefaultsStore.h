#pragma once

#include "AdminLogic.h"

#include <QList>
#include <QString>
#include <optional>

class Database;

// One row of a pick list: its key and the text shown.
struct Choice
{
    int id = 0;
    QString name;
};

// The "Default" row (the settings a new employee starts with) and the lists its choices come
// from. A Null column reads as no value, which the tab leaves as it is showing.
struct DefaultsData
{
    bool haveRow = false;
    std::optional<bool> lunchClockOut;
    std::optional<double> lunchDuration;
    std::optional<bool> restrictToSchedule;
    std::optional<double> restrictMinutes;
    std::optional<bool> usePassword;
    std::optional<int> fingerId;
    std::optional<int> week1Template;
    std::optional<int> week2Template;
    // Empty when they cannot be read.
    QList<Choice> fingers;   // by FingerId
    QList<Choice> templates; // by SchedTempId
};

// What the defaults tab writes: the texts of the finger and the week templates as chosen.
struct DefaultsChoice
{
    bool subtractLunch = false;
    int lunchMinutes = 0; // written only when subtractLunch
    bool restrict = false;
    int restrictMinutes = 0; // written only when restrict
    bool usePassword = true;
    QString finger; // written only without a password; no such finger stores 5 (none)
    QString week1;  // no such template stores 0
    QString week2;
};

// Reads and writes the "Default" row without a window.
class DefaultsStore
{
public:
    explicit DefaultsStore(Database& db) : m_db(db) {}

    DefaultsData load();
    // Makes the row stop pointing at a week template that is gone (week 1 or 2).
    WriteResult clearWeekTemplate(int week);
    // Changes the row, or adds it when there is none.
    WriteResult save(const DefaultsChoice& c);

private:
    Database& m_db;
};
