#pragma once

#include "OpenDatabase.h"

// A station's first start, with no database remembered: the administrator chooses the
// workplace's database, a file or a server.
DatabaseProfile::FirstRunChoice askStationDatabase();
// Once the chosen database opens: when it has an administrator password, only the administrator
// may have chosen it. False sends the choice back.
bool confirmStationAdministrator(Database& db);
