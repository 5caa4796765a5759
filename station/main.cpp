// Zelpunch: the punch station.
#include "Audit.h"
#include "FileModes.h"
#include "OpenDatabase.h"
#include "ReaderPanel.h"
#include "VMessage.h"
#include "frmZelpunch.h"

#include <QApplication>

int main(int argc, char** argv)
{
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
    station.ShowStation();
    return app.exec();
}
