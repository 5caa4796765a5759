/*
 * Starts the administration program in order: name, file types and prompter, then the database,
 * the password check, and last the main window and event loop.
 */
#include "AdminStartup.h"

#include "FileLists.h"
#include "OpenDatabase.h"
#include "ReaderPanel.h"
#include "VMessage.h"
#include "frmFirstRun.h"
#include "frmMain.h"
#include "frmPassword.h"

#include <QApplication>

int runAdministration(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("Zelmadm"));
    registerFileTypes();
    installUiPrompter();
    DatabaseProfile profile = DatabaseProfile::admin();
    profile.firstRun = [] { return askFirstRun(); };
    std::unique_ptr<Database> db = OpenDatabaseFile(profile);
    if (!db)
        return 0; // the reason has been shown
    if (!bAdminPasswordAccepted(*db))
        return 0;
    // Taken before the move below empties db; frmMain receives the ownership.
    ReaderPanel::setDatabase(db.get());
    frmMain main(std::move(db));
    main.FormLoad();
    return app.exec();
}
