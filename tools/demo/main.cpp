// Demo database and remembered file name for a first run.
//
//   zelmora-demo create PATH        makes the demo database (refuses to overwrite)
//   zelmora-demo remember APP PATH  stores PATH as the database of APP ("Zelmadm", "Zelpunch")
//   zelmora-demo remembered APP     prints the stored database of APP
#include "DemoData.h"
#include "FileModes.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    restrictNewFileModes();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList a = app.arguments();
    if (a.size() == 3 && a[1] == QLatin1String("create")) {
        QString error;
        if (!createDemoDatabase(a[2], &error)) {
            err << "zelmora-demo: " << error << "\n";
            return 1;
        }
        return 0;
    }
    if (a.size() == 4 && a[1] == QLatin1String("remember")) {
        Settings::write(a[2], QStringLiteral("General"), QStringLiteral("FileName"), a[3]);
        return 0;
    }
    if (a.size() == 3 && a[1] == QLatin1String("remembered")) {
        out << Settings::read(a[2], QStringLiteral("General"), QStringLiteral("FileName")) << "\n";
        return 0;
    }
    err << "usage: zelmora-demo create PATH | remember APP PATH | remembered APP\n";
    return 2;
}
