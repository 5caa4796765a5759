/*
 * Asks the questions of a station that has no database yet. askStationDatabase repeats its box
 * until a file is wanted, a server address is given or the user quits, and only returns that
 * choice. confirmStationAdministrator comes later, since it needs the opened database to read the
 * stored password, which it hands to frmKeyboard for checking.
 */
#include "StationFirstRun.h"

#include "ConfigRow.h"
#include "StationFunctions.h"
#include "StationSql.h"

#include <QMessageBox>
#include <QPushButton>

DatabaseProfile::FirstRunChoice askStationDatabase()
{
    DatabaseProfile::FirstRunChoice result;
    for (;;) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Zelpunch"),
                        QStringLiteral("This station has no workplace database yet.  The "
                                       "administrator chooses it: a database file on this "
                                       "computer, or the workplace's database server."));
        QPushButton* file = box.addButton(QStringLiteral("Database File..."), QMessageBox::YesRole);
        file->setObjectName(QStringLiteral("cmdFile"));
        QPushButton* server =
            box.addButton(QStringLiteral("Database Server..."), QMessageBox::NoRole);
        server->setObjectName(QStringLiteral("cmdServer"));
        QPushButton* quit = box.addButton(QStringLiteral("Quit"), QMessageBox::RejectRole);
        quit->setObjectName(QStringLiteral("cmdQuit"));
        box.exec();
        if (box.clickedButton() == file) {
            result.fileDialog = true;
            return result;
        }
        // Closing the box without choosing a button lands here too and counts as quitting.
        if (box.clickedButton() != server) {
            result.quit = true;
            return result;
        }
        const QString address = askServerAddress(
            QStringLiteral("Database Server"),
            QStringLiteral("The server's address (postgresql://host:port/database):"));
        // An empty address returns to the first question, so a file or Quit can still be chosen.
        if (address.isEmpty())
            continue;
        result.location = address;
        return result;
    }
}

bool confirmStationAdministrator(Database& db)
{
    const std::optional<ConfigRow> config = readConfig(db);
    const QString stored = config ? config->adminPassword : QString();
    // A missing configuration row and an empty password are treated alike: there is nothing to ask
    // for.
    if (stored.isEmpty())
        return true;
    frmKeyboard kb;
    // Both fields must be set before exec, because the OK handler reads them while the dialog
    // runs.
    kb.sPassword = stored;
    kb.sErrorMessage =
        QStringLiteral("Invalid Admin password!  Only the administrator can choose the database.");
    kb.exec();
    // One wrong entry or the time-out ends the dialog with bSuccess false, so there is no second
    // try within this call.
    return kb.bSuccess;
}
