#pragma once

#include "Database.h"
#include "Dialogs.h"
#include "Workplace.h"

#include <memory>

class ScratchDatabase;
class frmMain;

// Settings the main window reads, put back to their first-run values.
void resetAdminSettings();
// A main window over its own connection to the scratch database, loaded as at start-up.
std::unique_ptr<frmMain> openMain(const ScratchDatabase& scratch);
void setUserDigits(Database& db, int digits);
