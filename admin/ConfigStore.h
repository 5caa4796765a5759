#pragma once

#include "AdminLogic.h"

#include <QString>
#include <optional>

class Database;

// The Config row as the configuration tab reads and writes it, without a window.
class ConfigStore
{
public:
    explicit ConfigStore(Database& db) : m_db(db) {}

    // The stored settings; nothing when there is no row or it cannot be read. A Null number
    // reads as 0, which the tab shows as the lowest value its control allows.
    std::optional<ConfigValues> load();
    // Turns the administrator password on or off; newPassword, when given, is stored hashed.
    WriteResult saveAdminPassword(bool use, const std::optional<QString>& newPassword);
    // How many employees there are; -1 when that cannot be read.
    int employeeCount();
    // The ID length alone, for a database without employees (others go through
    // changeUserIds, which pads the stored IDs as well).
    WriteResult saveUserDigits(int digits);
    // Everything else the tab shows: thresholds, timeout, attempts, scans, the fingerprint
    // picture, rounding, lunch and tardy minutes, the review and overtime thresholds, the site's
    // time zone (kept as stored when v names none) and clock tolerance. The password and ID
    // length are not written.
    WriteResult saveSettings(const ConfigValues& v);

private:
    Database& m_db;
};
