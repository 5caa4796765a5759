// Zelmadm: the administration program.
#include "AdminStartup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return runAdministration(app);
}
