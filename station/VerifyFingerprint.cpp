/*
 * Decides whether an employee's finger can be checked at this station, and runs the check. The
 * enrolled fingers come from the database or from the station's cache, as (TemplateId, FingerId)
 * pairs, and chooseFinger tests both kinds the same way. The dialog must be filled in before
 * exec(), because it starts the check by itself once shown; its SUCCESS field then holds the
 * answer.
 */
#include "VerifyFingerprint.h"

#include "ConfigRow.h"
#include "Database.h"
#include "FingerprintReader.h"
#include "OfflineQueue.h"
#include "ReaderPanel.h"
#include "StationSql.h"
#include "VMessage.h"
#include "frmVerifyUser.h"

#include <QSqlQuery>

#include <algorithm>

namespace {
// A NULL column counts as false, so an employee with no setting is treated as not using
// fingerprints.
bool isTrue(const QVariant& v)
{
    return !v.isNull() && v.toBool();
}
} // namespace

namespace {
// The steps shared by a check against the database and one against the station's cache: the
// station's reader values, and the finger chosen among the employee's enrolled ones
// (TemplateId, FingerId).
bool chooseFinger(frmVerifyUser& frm, const QList<QPair<int, int>>& enrolled, const QString& userId,
                  int templateId, QWidget* owner, bool* bResetSelection)
{
    // The station's own reader values; the administration's settings serve enrollment.
    frm.timeout = 15;
    frm.VerificationThreshold = 90;
    frm.FalseFingerThreshold = 0;
    frm.HighSecurityThreshold = 0;
    frm.ValidationAttempts = 3;

    // An id of 0 or less matches nothing. With enrolled (7, 2) and (9, 3), a templateId of 9 finds
    // the second pair, and its finger 3 goes to the reader panel.
    const auto chosen = std::find_if(enrolled.cbegin(), enrolled.cend(), [&](const auto& f) {
        return templateId > 0 && f.first == templateId;
    });
    // Returns false so that a check can show its message, ask for the selection reset and leave in
    // one statement.
    auto refuse = [&](const QString& text, int timeoutMs = 0) {
        nShowMessage(text, QStringLiteral("Error"), kInform, owner, timeoutMs);
        if (bResetSelection)
            *bResetSelection = true;
        return false;
    };
    // Tested before the choice: with no fingers enrolled chosen is also the end, and the employee
    // would be told to select a finger that does not exist.
    if (enrolled.isEmpty())
        return refuse(QStringLiteral("Employee does not have any fingers enrolled."));
    if (chosen == enrolled.cend())
        return refuse(QStringLiteral("Please select a finger to use for verification."));
    if (!FingerprintReader::isInstalled())
        return refuse(QStringLiteral("No fingerprint reader is installed at this station.  "
                                     "Please ask the administrator."),
                      5000);
    frm.Templateid = templateId;
    // The simulated reader's panel offers the finger being verified, not the last one used.
    ReaderPanel::suggest(userId, chosen->second);
    return true;
}
} // namespace

// Fills in the dialog step by step and stops at the first thing missing, so after a false return
// the dialog may be partly set and must not be run.
bool SetVerifyProperties(frmVerifyUser& frm, Database& db, const QString& userId, int templateId,
                         QWidget* owner, bool* bResetSelection)
{
    // Cleared first, so the early returns below leave the caller's selections alone.
    if (bResetSelection)
        *bResetSelection = false;
    frm.MainDatabase = &db;
    frm.Userid = userId;

    // Ready without a finger: Templateid and the reader values are left as the dialog had them.
    if (!isTrue(db.scalar(StationSql::usesFingerprint(), {userId})))
        return true;

    const std::optional<ConfigRow> config = readConfig(db);
    if (!config || !config->present)
        return false;
    frm.DisplayBitmap = config->displayBitmap;

    QSqlQuery fingers;
    if (!db.query(fingers, StationSql::enrolledFingers(), {userId})) {
        nShowMessage(db.lastErrorText(), QStringLiteral("Error"), kInform, owner);
        return false;
    }
    QList<QPair<int, int>> enrolled;
    while (fingers.next())
        enrolled.append({fingers.value(0).toInt(), fingers.value(1).toInt()});
    return chooseFinger(frm, enrolled, userId, templateId, owner, bResetSelection);
}

bool bVerifyFingerprint(Database& db, const QString& userId, int templateId, QWidget* owner,
                        bool* bResetSelection)
{
    frmVerifyUser frm(owner);
    if (!SetVerifyProperties(frm, db, userId, templateId, owner, bResetSelection))
        return false;
    frm.exec();
    return frm.SUCCESS;
}

// Sets no MainDatabase: the dialog compares with CachedFinger instead. When no cached finger has
// the chosen id CachedFinger stays empty, but chooseFinger then refuses and the dialog is not run.
bool bVerifyCachedFingerprint(OfflineQueue& cache, const QString& userId, int templateId,
                              QWidget* owner, bool* bResetSelection)
{
    if (bResetSelection)
        *bResetSelection = false;
    frmVerifyUser frm(owner);
    frm.Userid = userId;
    const QList<StoredFinger> fingers = cache.fingers(userId);
    QList<QPair<int, int>> enrolled;
    for (const StoredFinger& f : fingers) {
        enrolled.append({f.templateId, f.fingerId});
        if (f.templateId == templateId)
            frm.CachedFinger = f;
    }
    if (!chooseFinger(frm, enrolled, userId, templateId, owner, bResetSelection))
        return false;
    frm.exec();
    return frm.SUCCESS;
}
