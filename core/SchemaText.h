#pragma once

#include <QString>
#include <QStringList>

// The schema files' text and the names they spell, apart from any connection, so the database
// layer can use them without depending on the code that builds a database.

enum class Engine
{
    SQLite,
    PostgreSQL
};

// The schema's SQL text for an engine (the files in core/schema).
QString schemaScript(Engine engine);
// The server's two roles and their rights (the station's and the administration's), run by the
// server's administrator in a Zelmora database.
QString serverRolesScript();
// The standard report definitions the program ships (a JSON array), installed in new databases
// and brought into older ones by the schema steps.
QByteArray standardReportsText();
// Splits a script into statements at semicolons that end a line.
QStringList splitStatements(const QString& script);
// The spelling a table or field has in the schema ("hoursworked" -> "HoursWorked"); names the
// schema does not know come back unchanged.
QString canonicalName(const QString& name);
