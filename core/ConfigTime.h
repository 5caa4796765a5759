#pragma once

#include "TimeCalc.h"

class Database;

// The time arithmetic with its rounding grid read from the Config row (no row or Null: no
// rounding), kept apart so TimeCalc stays free of the database.
int configRoundTimesTo(Database& db);
qint32 nWorkedMinutes(Database& db, const DateTime& timeIn, const DateTime& timeOut);
