#pragma once

#include <QString>

class Database;
class OfflineQueue;
class QWidget;
class frmVerifyUser;

// The fingerprint side of the station's clock transaction.
//
// templateId is the TemplateId of the finger the employee chose in the station's finger list
// (0 or less when none is chosen). When the check stops before the reader is used because the
// employee has no enrolled finger or chose none, *bResetSelection is set: the station then
// empties its ID box and clears its name and finger selections.

// Hands the dialog the database, the employee and the reader values. False: not ready, and
// the reason has been shown (except for a missing Config row).
bool SetVerifyProperties(frmVerifyUser& frm, Database& db, const QString& userId, int templateId,
                         QWidget* owner, bool* bResetSelection = nullptr);

// Runs the verification dialog over owner's window; true only when the finger matched.
bool bVerifyFingerprint(Database& db, const QString& userId, int templateId, QWidget* owner,
                        bool* bResetSelection = nullptr);

// The same check while the server cannot be reached: the fingers and templates come from the
// station's cache, and no enrolment picture is shown.
bool bVerifyCachedFingerprint(OfflineQueue& cache, const QString& userId, int templateId,
                              QWidget* owner, bool* bResetSelection = nullptr);
