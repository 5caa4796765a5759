#pragma once

#include "DateTime.h"

#include <QDate>
#include <QString>
#include <QVector>

class Database;

// What waits for a supervisor before a pay period is closed: records marked for review, records
// left open too long, tardy clock-ins, stations holding punches, stations whose clock is off,
// scheduled days with nothing recorded (from the workplace's first record on). A row marked seen
// (an audit row of its own, with the supervisor's reason) leaves the list; everything else stays
// until the cause is mended.
namespace review {

struct Item
{
    QString key;    // what a seen mark names: "<kind>:<what>", stable while the cause lasts
    QString kind;   // the kind's name, as the list's first column shows it
    QString userId; // empty for a station
    QString name;   // the employee's name, or the station's
    QDate day;      // the day the clock record editor opens on; invalid for a station
    QString why;    // the sentence that says why the row waits
};

// The days the list looks at: the open pay period, from the day after the last closed one (the
// last 31 days when none is closed) up to today.
struct Span
{
    QDate from;
    QDate to;
};
Span openSpan(Database& db, const DateTime& now);

// Every row waiting at the moment now, seen rows left out, in the order of the kinds and then
// by employee and day. False with the database's error when a read failed.
bool waiting(Database& db, const DateTime& now, QVector<Item>* out, QString* error = nullptr);
// How many rows wait; -1 when they could not be read.
int waitingCount(Database& db, const DateTime& now);

// Marks the row seen with the supervisor's reason (required), as an audit row.
bool markSeen(Database& db, const Item& item, const QString& reason, QString* error = nullptr);

// The list as a report reads it: the table name its definition names, and the row of each item
// for the definition's expressions ("ReviewList.Kind", ...: Key, Kind, Employee, UserId, Day,
// Why). False with the name of an expression that is no column of the list.
QString reportTable();
bool reportRows(const QVector<Item>& items, const QStringList& expressions,
                QVector<QVariantList>* rows, QString* unknown);

// One kind of row: a small function that adds its rows. The list is these, in order; a new kind
// is one more entry.
struct Context
{
    DateTime now;
    Span span;
    int openHours = 12;
};
using KindRows = bool (*)(Database& db, const Context& c, QVector<Item>* out);
struct Kind
{
    const char* name;
    KindRows rows;
};
const QVector<Kind>& kinds();

} // namespace review
