#pragma once

#include <QByteArray>
#include <QString>

// One enrolled finger, as a verification compares a live scan with it: read from the database,
// or from the station's cache while its server cannot be reached.
struct StoredFinger
{
    int templateId = 0;
    int fingerId = 0;
    QString fingerName; // "Right Index", ...
    QString templateText;
    QByteArray bitmap; // the enrolment picture; empty in the cache, which never keeps one
    QString readerType;
    QByteArray readerPrint;
};
