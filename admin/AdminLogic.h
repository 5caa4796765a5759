#pragma once

#include <optional>

#include "Database.h"

#include <QString>

// Rules of the administration program that need no window.

// A typed text as a value to store: an empty box stores the empty text, never Null.
inline QString sStored(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// Values of a Config row made on a first run (and by the configuration tab's "Default" button,
// where they differ only in TardyMinutes).
struct ConfigValues
{
    int verificationThreshold = 90;
    int falseFingerThreshold = 0;
    int highSecurityThreshold = 0;
    int timeoutInterval = 15;
    int validationAttempts = 3;
    int enrollmentScans = 4;
    bool displayBitmap = false;
    bool useAdminPassword = false;
    int userDigits = 3;
    int roundTimesTo = 15;
    int hoursForLunch = 5;
    int tardyMinutes = 0;
    // The review list's and overtime's thresholds; unset: the default hours, no overtime.
    std::optional<int> openRecordHours;
    std::optional<int> overtimeWeekMinutes;
    std::optional<int> overtimeDayMinutes;
    // The site's time zone (empty: left as it is) and a station's allowed clock difference.
    QString siteTimeZone;
    std::optional<int> clockSkewMinutes;

    static ConfigValues firstRun() { return {}; }
    static ConfigValues defaultButton()
    {
        ConfigValues v;
        v.tardyMinutes = 5;
        return v;
    }
};

// Creates the Config row when the table is empty and lifts a stored ID length of 0 to 1.
// Hours as typed ("40", "37.5", "7:30"), in whole minutes; an empty text is nothing. False for
// anything else, a negative time or more than max minutes.
bool bHoursText(const QString& text, int maxMinutes, std::optional<int>* minutes);
// Minutes as such a text shows them ("37.5", "40"); empty for nothing.
QString sHoursText(const std::optional<int>& minutes);

bool bEnsureConfigRow(Database& db, QString* error = nullptr);

// The ID length in force: Config.UserDigits, or fallback when there is no row.
int nConfigUserDigits(Database& db, int fallback);

// n digits, the last digit of each position number from 1 upwards: "1234567890123...".
QString sDigitExample(int n);

// An ID with fill zeros before it (left) or after it.
QString sPadEmployeeId(const QString& id, int fillCount, bool left);

// 11:mm rounded to roundTo minutes, as "hh:mm".
QString sRoundExample(int minute, int roundTo);

// The outcome of a write the engine may refuse.
struct WriteResult
{
    bool ok = true;
    Conflict conflict = Conflict::None;
    QString detail;
};

// The outcome of a write just made through db: ok, or the engine's refusal as db last saw it.
WriteResult writeOutcome(Database& db, bool ok);

// The message shown when the engine refuses to write a row the administrator changed.
QString sWriteRefusedMessage(const QString& what, const WriteResult& r);

// Sets UserDigits to newDigits and pads every stored employee ID (UserInfo, Template,
// HoursWorked, CustomPersonalData, UserSchedule) with the zeros that make up the difference.
// One transaction: on any refusal nothing is changed, UserDigits included.
WriteResult changeUserIds(Database& db, int oldDigits, int newDigits, bool left);

// Deletes an employee with the clock records, personal values and templates of that ID, all or
// nothing. users is positioned on the employee; its row is removed from the set on success.
WriteResult deleteEmployee(Database& db, RecordSet& users);

// Deletes a personal information field and every employee's value of it, all or nothing.
WriteResult deletePersonalField(Database& db, RecordSet& fields);

// Writes the pending personal information values of one employee: changes the existing row of
// each field or adds one.
WriteResult savePersonalValues(Database& db, const QString& userId,
                               const QList<QPair<int, QString>>& values);
