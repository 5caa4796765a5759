#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class Database;

// A finger as the reader enrolled it.
struct EnrolledFinger
{
    QString userId;
    int fingerId = 0;
    QByteArray bitmap;
    QString templateText;
    QString readerType; // empty: a template-only reader
    QByteArray readerPrint;
};

// Writes an enrolled finger (replacing that employee's earlier scan of the same finger), makes it
// the employee's primary finger when there is none yet, and writes the audit rows, all in one
// transaction. The template itself never goes into the audit log: its row shows a short digest
// of each scan. A server login without rights on the fingers (the station's) goes through the
// server's own enrolment function, which writes the same rows as the table owner. The finger's
// TemplateId, or nothing with the database's error.
std::optional<int> saveEnrolledFinger(Database& db, const EnrolledFinger& finger);

// Makes one of the employee's enrolled fingers the primary one, audited likewise. False with
// the database's error (also when the finger is not the employee's).
bool setPrimaryFinger(Database& db, const QString& userId, int templateId);

// How the audit log names a scan: the first characters of its digest.
QString scanDigest(const QString& templateText);
