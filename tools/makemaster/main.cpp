// Builds the empty master database from the schema text.
#include "Schema.h"
#include "StandardReports.h"

#include <QDate>

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (app.arguments().size() != 2) {
        err << "usage: zelmora-makemaster OUTPUT.zm_\n";
        return 2;
    }
    QString error;
    if (!createDatabaseFile(app.arguments().at(1), &error)) {
        err << "zelmora-makemaster: " << error << "\n";
        return 1;
    }
    // Every new database starts with the standard reports; their dates ask for this month.
    {
        auto db = Database::open(app.arguments().at(1), OpenOptions{}, &error);
        const QDate today = QDate::currentDate();
        if (!db ||
            !installStandardReports(*db, QDate(today.year(), today.month(), 1), today, &error)) {
            err << "zelmora-makemaster: " << error << "\n";
            QFile::remove(app.arguments().at(1));
            return 1;
        }
    }
    return 0;
}
