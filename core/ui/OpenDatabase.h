#pragma once

#include "Database.h"

#include <QMessageBox>
#include <QQueue>
#include <QString>
#include <functional>
#include <memory>

// What differs between the two programs when they find and open their database.
struct DatabaseProfile
{
    QString app;               // settings application name
    QString dialogTitle;       // open dialog
    QString initialPattern;    // file name shown at first
    QString filter;            // file pattern
    QString missingMessage;    // dialog cancelled
    bool stationStyle = false; // the station's "is not an Zelmora file" message
    // Given a remembered server address: true when the program can work while that server
    // cannot be reached (a station with punches to keep), so it starts without it.
    std::function<bool(const QString& location)> worksWithoutServer;
    // Asked first when no database is remembered, before the file dialog: the program's own
    // first-start choice. It names the database to open, or asks for the file dialog, or ends
    // the program. A database that then does not open brings the choice back.
    struct FirstRunChoice
    {
        QString location;
        bool fileDialog = false;
        bool quit = false;
    };
    std::function<FirstRunChoice()> firstRun;
    // A database chosen at the first start, once open: false sends the choice back (the station
    // asks for the administrator password of a database that has one).
    std::function<bool(Database&)> confirmFirstRun;
    QString badFileText(const QString& name) const;
    QString badFileTitle() const;
    QMessageBox::StandardButtons badFileButtons() const;

    static DatabaseProfile admin();
    static DatabaseProfile station();
};

// Asks for a database server's address (postgresql://…). Empty when the question was cancelled,
// or when what was typed is no server address (the user has been told).
QString askServerAddress(const QString& title, const QString& label);

// Finds, logs in to and opens the program's database; nullptr means the program ends (the
// message has been shown).
std::unique_ptr<Database> OpenDatabaseFile(const DatabaseProfile& profile,
                                           const QString& programDir = {});
// Opens the named database, asking with the open dialog first when the name is empty.
// cancelled is set when the user cancelled the dialog (the missing-database message was shown);
// refusedWrite when the file is there but this account may not write it (error says why).
std::unique_ptr<Database> AskDatabaseFile(const DatabaseProfile& profile, QString& name,
                                          const OpenOptions& account, bool& cancelled,
                                          const QString& programDir = {}, QString* error = nullptr,
                                          bool* refusedWrite = nullptr, bool* atFirstRun = nullptr);

// The system message box, through the message script when one is installed.
QMessageBox::StandardButton systemMessage(const QString& text, const QString& title,
                                          QMessageBox::StandardButtons buttons,
                                          QWidget* parent = nullptr);

// Open-file dialog with a test seam: queued names are taken instead of showing the dialog
// (an empty queued name is a cancel).
namespace FileDialog {
QString getOpenFileName(QWidget* parent, const QString& title, const QString& folder,
                        const QString& initialName, const QString& filter);
void setNextFileName(const QString& name);
bool hasQueued();
} // namespace FileDialog
