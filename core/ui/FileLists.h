#pragma once

#include <QString>

class QFileDialog;
class QFileSystemModel;
class QWidget;

// Folder listings that never open a file in the folder. Qt's own icon and type lookup reads a
// file's first bytes when its name does not say its type, and on Linux closing any descriptor
// of a file drops every lock the process holds on it: listing the folder of an open SQLite
// database would drop the engine's locks, and another program closing the database would then
// delete the journal this program still writes into. These lists name a file's type by its
// name alone and use Qt's own (non-native) dialog, whose listing we control.

// Makes the database's file types known by name to every file list of the program, Qt's own
// included (a print dialog's file name completer lists the home folder as it is made): the
// types installed beside the program (share/mime/packages) are added to the places looked up.
// Call once, right after the application object is made. `share` names another folder.
void registerFileTypes(const QString& share = {});

// Lists by name only. Call before the model is given a root path.
void listByNameOnly(QFileSystemModel& model);
// Lists by name only, the dialog's own completer and side bar included.
void listByNameOnly(QFileDialog& dialog);
// Every file list inside a window (a print dialog's file name completer, say).
void listByNameOnlyWithin(QWidget& window);

// A file dialog made to list by name only from its first listing. `folder` may be empty.
struct FileDialogRequest
{
    QString title;
    QString folder;
    QString filter;
    QString selectFile;
    bool save = false;
    bool mustExist = false;
    bool readOnly = false;
};
QString askFileName(QWidget* parent, const FileDialogRequest& request);
