#include "VerifyFingerprint.h"

#include "Database.h"
#include "FingerprintReader.h"
#include "ReaderPanel.h"
#include "StationSql.h"
#include "VMessage.h"
#include "frmVerifyUser.h"

#include <QSqlQuery>

namespace {
bool isTrue(const QVariant& v)
{
    return !v.isNull() && v.toBool();
}
} // namespace

bool SetVerifyProperties(frmVerifyUser& frm, Database& db, const QString& userId, int templateId,
                         QWidget* owner, bool* bResetSelection)
{
    if (bResetSelection)
        *bResetSelection = false;
    frm.MainDatabase = &db;
    frm.Userid = userId;

    if (!isTrue(db.scalar(StationSql::usesFingerprint(), {userId})))
        return true;

    // The station's own reader values; the administration's settings serve enrollment.
    frm.timeout = 15;
    frm.VerificationThreshold = 90;
    frm.FalseFingerThreshold = 0;
    frm.HighSecurityThreshold = 0;
    frm.ValidationAttempts = 3;

    QSqlQuery cfg;
    if (!db.query(cfg, StationSql::displayBitmap()) || !cfg.next())
        return false;
    frm.DisplayBitmap = isTrue(cfg.value(0));

    QSqlQuery fingers;
    if (!db.query(fingers, StationSql::enrolledFingers(), {userId})) {
        nShowMessage(db.lastErrorText(), QStringLiteral("Error"), kInform, owner);
        return false;
    }
    bool any = false;
    bool chosen = false;
    int fingerId = 0;
    while (fingers.next()) {
        any = true;
        if (templateId > 0 && fingers.value(0).toInt() == templateId) {
            chosen = true;
            fingerId = fingers.value(1).toInt();
            break;
        }
    }
    if (!any) {
        nShowMessage(QStringLiteral("Employee does not have any fingers enrolled."),
                     QStringLiteral("Error"), kInform, owner);
        if (bResetSelection)
            *bResetSelection = true;
        return false;
    }
    if (!chosen) {
        nShowMessage(QStringLiteral("Please select a finger to use for verification."),
                     QStringLiteral("Error"), kInform, owner);
        if (bResetSelection)
            *bResetSelection = true;
        return false;
    }
    if (!FingerprintReader::isInstalled()) {
        nShowMessage(QStringLiteral("No fingerprint reader is installed at this station.  Please "
                                    "ask the administrator."),
                     QStringLiteral("Error"), kInform, owner, 5000);
        if (bResetSelection)
            *bResetSelection = true;
        return false;
    }
    frm.Templateid = templateId;
    // The simulated reader's panel offers the finger being verified, not the last one used.
    ReaderPanel::suggest(userId, fingerId);
    return true;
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
