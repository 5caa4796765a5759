#pragma once

#include <QString>

class Database;

// The administration side of the demo workplace: personal information fields with a value for
// every employee, and the state, zip and telephone of each address.
bool addDemoAdmin(Database& db, QString* error = nullptr);
