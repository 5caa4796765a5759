/*
 * Looks the grid up in the database on each call, then hands over to TimeCalc.
 */
#include "ConfigTime.h"

#include "ConfigRow.h"

int configRoundTimesTo(Database& db)
{
    const std::optional<ConfigRow> c = readConfig(db);
    return c ? c->roundingGrid() : 0;
}

qint32 nWorkedMinutes(Database& db, const DateTime& timeIn, const DateTime& timeOut)
{
    return nWorkedMinutes(timeIn, timeOut, configRoundTimesTo(db));
}
