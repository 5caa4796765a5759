/*
 * Stores generated fingerprints for a fixed table of employees inside one write transaction, so a
 * failed step leaves none of them enrolled. Each finger goes from key to four scans, to a checked
 * template, to text in a Template row. The employee's UserInfo row is then pointed at the row of
 * the first finger. UserInfo is only updated, never inserted into, so the employees must be there
 * beforehand.
 */
#include "DemoFingerprints.h"

#include "Database.h"
#include "FingerMatcher.h"
#include "TemplateText.h"

namespace {
struct Enrolled
{
    const char* userId;
    int fingers[2]; // FingerType.FingerId; the first is primary, 0: none
};

// Right Index (2), Right Thumb (1), Left Index (7).
const Enrolled kEnrolled[] = {
    {"102", {2, 1}},
    {"105", {2, 0}},
    {"107", {7, 2}},
    {"113", {1, 0}},
};
} // namespace

QStringList demoFingerprintEmployees()
{
    QStringList ids;
    for (const Enrolled& e : kEnrolled)
        ids << QString::fromLatin1(e.userId);
    return ids;
}

bool addDemoFingerprints(Database& db, QString* error)
{
    // Reads the error text before the rollback, which could replace it, and returns false so that
    // callers can return its result directly.
    auto fail = [&](const QString& what) {
        if (error)
            *error = what + QStringLiteral(": ") + db.lastErrorText();
        db.rollback();
        return false;
    };
    if (!db.beginWrite())
        return fail(QStringLiteral("begin"));
    for (const Enrolled& e : kEnrolled) {
        const QString userId = QString::fromLatin1(e.userId);
        // Stays invalid until the first finger is stored, and later fingers leave it alone: 107
        // with {7, 2} keeps the TemplateId of finger 7.
        QVariant primary;
        for (int fingerId : e.fingers) {
            if (fingerId == 0)
                continue;
            const QString key = VirtualFinger::key(userId, fingerId);
            QVector<QByteArray> scans;
            for (quint64 n = 1; n <= 4; ++n)
                scans << VirtualFinger::scan(key, n);
            const ReaderTemplate t = FingerMatch::makeTemplate(scans);
            if (!FingerMatch::checksumOk(t))
                return fail(QStringLiteral("template of %1").arg(key));
            const QString text =
                TemplateToText(QVector<qint16>(t.begin(), t.begin() + kTemplateValues));
            // The fourth scan is the one kept as the picture.
            if (!db.execute(QStringLiteral(
                                "INSERT INTO Template (UserId, FingerId, Template, BitmapPicture) "
                                "VALUES (?, ?, ?, ?)"),
                            {userId, fingerId, text, scans.last()}))
                return fail(QStringLiteral("template"));
            if (!primary.isValid())
                primary = db.scalar(
                    QStringLiteral(
                        "SELECT TemplateId FROM Template WHERE UserId = ? AND FingerId = ?"),
                    {userId, fingerId});
        }
        if (!db.execute(
                QStringLiteral(
                    "UPDATE UserInfo SET UseFingerprint = ?, TemplateId = ? WHERE UserId = ?"),
                {true, primary, userId}))
            return fail(QStringLiteral("employee"));
    }
    if (!db.commit())
        return fail(QStringLiteral("commit"));
    return true;
}
