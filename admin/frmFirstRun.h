#pragma once

#include "OpenDatabase.h"

#include <QDialog>

class QPushButton;

// The administration program's first start, with no database remembered: make the workplace's
// database, open an existing file, connect to a server, or try the demo database.
class frmFirstRun : public QDialog
{
    Q_OBJECT
public:
    enum class Choice
    {
        Quit,
        Create,
        Open,
        Server,
        Demo
    };
    explicit frmFirstRun(QWidget* parent = nullptr);
    Choice choice() const { return m_choice; }

    QPushButton* cmdCreate;
    QPushButton* cmdOpen;
    QPushButton* cmdServer;
    QPushButton* cmdDemo;
    QPushButton* cmdQuit;

private:
    Choice m_choice = Choice::Quit;
};

// Where each choice leads: a new file from the master database in the documents folder (the
// main window then opens at its Configuration tab), the file dialog, a server address typed in,
// or the demo database (made the first time). A choice that cannot be carried out says why and
// comes back to the choices. `documents` and `data` name other folders for tests.
DatabaseProfile::FirstRunChoice askFirstRun(const QString& documents = {},
                                            const QString& data = {});
