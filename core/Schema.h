#pragma once

#include "Database.h"

#include <QString>

constexpr int kSchemaVersion = 1;

// The schema's SQL text for an engine (the files in core/schema).
QString schemaScript(Engine engine);
// The server's two roles and their rights (the station's and the administration's), run by the
// server's administrator in a Zelmora database.
QString serverRolesScript();
// Runs the schema script on an empty database, in one transaction.
bool createSchema(Database& db, QString* error = nullptr);
// Builds a new SQLite database file from the schema; refuses to overwrite an existing file.
bool createDatabaseFile(const QString& path, QString* error = nullptr);
// The spelling a table or field has in the schema ("hoursworked" -> "HoursWorked"); names the
// schema does not know come back unchanged.
QString canonicalName(const QString& name);
// Splits a script into statements at semicolons that end a line.
QStringList splitStatements(const QString& script);
