/*
 * Adds four personal information fields to a database that already has its employees, then gives
 * each employee values derived from their position in UserId order, so the same employees get the
 * same details on every run. State, zip and phones are filled in only where the first phone is
 * still empty. Everything happens in one write transaction of its own, so the caller must have
 * finished any earlier one, and a failure at any step undoes it all.
 */
#include "DemoAdmin.h"

#include "Database.h"

#include <QStringList>

#include <iterator>

namespace {
const char* const kContacts[] = {
    "Sam Abbott",      "Rita Baptiste",  "Luis Castellanos", "Ann Dunmore", "Lars Eriksen",
    "Tess Farrow",     "Mo Galloway",    "Kate Hartigan",    "Ana Ibarra",  "Jan Jablonski",
    "Eva Kowalczyk",   "Nils Lindqvist", "Sipho Mbeki",      "Ivan Novak",  "Ada Okafor",
    "Gina Pellegrini", "Tom Quinlan",    "Ole Rasmussen",    "Rui Santos",  "Aki Tanaka",
    "Jose Uribe",      "Rosa Vasquez",   "Ben Whitlock",     "Li Xu",       "Ece Yilmaz"};
const char* const kSizes[] = {"S", "M", "L", "XL"};
} // namespace

bool addDemoAdmin(Database& db, QString* error)
{
    // The error text is taken before the rollback, so that it still describes the statement that
    // failed.
    auto fail = [&](const QString& what) {
        if (error)
            *error = what + QStringLiteral(": ") + db.lastErrorText();
        db.rollback();
        return false;
    };
    if (!db.beginWrite())
        return fail(QStringLiteral("begin"));
    const QStringList fields = {QStringLiteral("Badge Number"), QStringLiteral("Emergency Contact"),
                                QStringLiteral("Hire Date"), QStringLiteral("Shirt Size")};
    QList<int> ids;
    for (const QString& f : fields) {
        if (!db.execute(QStringLiteral("INSERT INTO CustomPersonalFields (Description) VALUES (?)"),
                        {f}))
            return fail(QStringLiteral("personal field"));
        // ids grows in the order of fields; the values below are matched to it by index.
        ids << db.scalar(
                     QStringLiteral(
                         "SELECT PersonalInfoId FROM CustomPersonalFields WHERE Description = ?"),
                     {f})
                   .toInt();
    }
    QSqlQuery q;
    if (!db.query(q, QStringLiteral("SELECT UserId, City FROM UserInfo ORDER BY UserId")))
        return fail(QStringLiteral("employees"));
    // The employees are read into a list and the query is finished first, so no read is open on
    // UserInfo while the loop writes.
    QList<QPair<QString, QString>> people;
    while (q.next())
        people << qMakePair(q.value(0).toString(), q.value(1).toString());
    q.finish();

    int n = 0;
    for (const auto& [id, city] : people) {
        const QString contact = QString::fromLatin1(kContacts[n % std::size(kContacts)]) +
                                QStringLiteral(" 555-01") +
                                QStringLiteral("%1").arg(n + 10, 2, 10, QLatin1Char('0'));
        // Same order as fields. For n = 3: B-2021, 4/16/2015 and XL. The day stays within 1 to 28,
        // so it exists in every month.
        const QStringList values = {
            QStringLiteral("B-%1").arg(2000 + n * 7),
            contact,
            QStringLiteral("%1/%2/%3").arg(1 + n % 12).arg(1 + (n * 5) % 28).arg(2012 + n % 13),
            QString::fromLatin1(kSizes[n % std::size(kSizes)]),
        };
        // Index 1 is the emergency contact, left out for the 9th, 18th and every further ninth
        // employee.
        for (int i = 0; i < ids.size(); ++i) {
            // A few employees have not given every detail yet.
            if (i == 1 && n % 9 == 8)
                continue;
            if (!db.execute(
                    QStringLiteral("INSERT INTO CustomPersonalData (UserId, PersonalInfoId, Data) "
                                   "VALUES (?, ?, ?)"),
                    {id, ids[i], values[i]}))
                return fail(QStringLiteral("personal value"));
        }
        const QString zip = city == QLatin1String("Westbrook") ? QStringLiteral("04092")
                            : city == QLatin1String("Easton")  ? QStringLiteral("04740")
                                                               : QStringLiteral("04401");
        // An employee whose Phone1 is already filled keeps the whole address as it is, state and
        // zip included.
        if (!db.execute(
                QStringLiteral("UPDATE UserInfo SET State = ?, Zip = ?, Phone1 = ?, Phone2 = ? "
                               "WHERE UserId = ? AND (Phone1 IS NULL OR Phone1 = '')"),
                {QStringLiteral("ME"), zip, QStringLiteral("207-555-%1").arg(1100 + n * 13),
                 n % 3 == 0 ? QStringLiteral("207-555-%1").arg(2200 + n * 11) : QString(""), id}))
            return fail(QStringLiteral("address"));
        ++n;
    }
    if (!db.commit())
        return fail(QStringLiteral("commit"));
    return true;
}
