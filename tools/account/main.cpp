// Sets up the engine account of an installation: writes the account to the account file
// "system.mda" and the installation settings file beside the programs.
//
//   zelmora-account FOLDER USER            password read from standard input
//   zelmora-account FOLDER USER --generate a random password is made and stored
//   ... --simulated-reader                  also names the simulated fingerprint reader (demo
//                                           installations only: it is not secure)
#include "FileModes.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    restrictNewFileModes();
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    const QStringList options = args.mid(3);
    const bool generate = options.contains(QLatin1String("--generate"));
    const bool simulated = options.contains(QLatin1String("--simulated-reader"));
    if (args.size() < 3 || options.size() != int(generate) + int(simulated)) {
        err << "usage: zelmora-account FOLDER USER [--generate] [--simulated-reader]\n";
        return 2;
    }
    const QString folder = args[1];
    const QString user = args[2];
    QString password;
    if (generate) {
        password = generatedPassword();
    } else {
        QTextStream in(stdin);
        password = in.readLine();
    }
    QString error;
    if (!setUpEngineAccount(folder, user, password, simulated, &error)) {
        err << "zelmora-account: " << error << "\n";
        return 1;
    }
    return 0;
}
