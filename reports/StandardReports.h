#pragma once

#include "Database.h"

#include <QDate>
#include <QString>

// The reports every new and demo database carries. Date variables start at the given range.
// Reports whose name already exists are left alone. One transaction.
bool installStandardReports(Database& db, const QDate& start, const QDate& end,
                            QString* error = nullptr);
// The same for reports described in that form elsewhere (a JSON array of reports, each with its
// name, layout file, tables, expressions, criteria, grouping, order and variables).
bool installReports(Database& db, const QByteArray& definitions, const QDate& start,
                    const QDate& end, QString* error = nullptr);
