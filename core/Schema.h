#pragma once

#include "Database.h"
#include "SchemaText.h"
#include "SchemaVersion.h"

#include <QString>

// Runs the schema script on an empty database, in one transaction.
bool createSchema(Database& db, QString* error = nullptr);
// What the open database's schema says of it (see SchemaVersion.h).
SchemaCheck inspectSchema(Database& db, const QVector<SchemaStep>& steps = schemaSteps(),
                          int known = kSchemaVersion);
// Builds a new SQLite database file from the schema; refuses to overwrite an existing file.
bool createDatabaseFile(const QString& path, QString* error = nullptr);
