#pragma once

#include <QString>
#include <QStringList>

class Database;

// A few demo employees verify by fingerprint: their virtual fingers are enrolled the way the
// enrollment dialog does it (four scans through the simulated reader's own pipeline), so the
// station's fingerprint path can be tried with the reader panel.
bool addDemoFingerprints(Database& db, QString* error = nullptr);
// The employees addDemoFingerprints enrolls.
QStringList demoFingerprintEmployees();
