#include "FileModes.h"

#include <sys/stat.h>

void restrictNewFileModes()
{
    ::umask(027);
}
