#include "ConfigTime.h"

#include "Database.h"

int configRoundTimesTo(Database& db)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT RoundTimesTo FROM Config"));
    return v.isNull() ? 0 : v.toInt();
}

qint32 nWorkedMinutes(Database& db, const DateTime& timeIn, const DateTime& timeOut)
{
    return nWorkedMinutes(timeIn, timeOut, configRoundTimesTo(db));
}
