// Builds the empty master database from the schema text.
#include "Schema.h"

#include <QCoreApplication>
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
    return 0;
}
