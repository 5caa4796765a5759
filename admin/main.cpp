// Zelmadm: the administration program.
#include "AdminStartup.h"
#include "FileModes.h"

#include <QApplication>

int main(int argc, char** argv)
{
    restrictNewFileModes();
    QApplication app(argc, argv);
    return runAdministration(app);
}
