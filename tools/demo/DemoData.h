#pragma once

#include <QString>

class Database;

// A small workplace to try the programs on: configuration, templates, employees (their demo
// passwords are listed in the README) and a few weeks of clock records ending at 'today'.
bool fillDemoData(Database& db, QString* error = nullptr);
// Creates the demo database file from the master copy (or the schema) and fills it.
bool createDemoDatabase(const QString& path, QString* error = nullptr);
