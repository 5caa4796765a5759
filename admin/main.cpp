// Zelmadm: the administration program.
#include "AdminStartup.h"
#include "FileModes.h"
#include "Installation.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Answered before QApplication exists, so a version query needs no display and ends with exit
    // code 0.
    if (answerVersionOption(argc, argv, "Zelmadm"))
        return 0;
    restrictNewFileModes();
    QApplication app(argc, argv);
    return runAdministration(app);
}
