// Zelpunch: the punch station.
#include "Audit.h"
#include "FileModes.h"
#include "Installation.h"
#include "OpenDatabase.h"
#include "ReaderPanel.h"
#include "VMessage.h"
#include "frmZelpunch.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (answerVersionOption(argc, argv, "Zelpunch"))
        return 0;
    restrictNewFileModes();
    audit::setProgram(audit::Program::Station);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelpunch"));
    installUiPrompter();
    std::unique_ptr<Database> db = OpenDatabaseFile(DatabaseProfile::station());
    if (!db)
        return 1;
    ReaderPanel::setDatabase(db.get());
    frmZelpunch station(*db);
    if (!station.FormLoad())
        return 1;
    // The kiosk entry of the menu starts the station over the whole screen.
    if (app.arguments().contains(QStringLiteral("--full-screen")))
        station.showFullScreen();
    else
        station.ShowStation();
    return app.exec();
}
