/*
 * Checks two conversions whose results are stored as text. Fingerprint-style value lists are
 * turned into fixed-width text and back, first against known examples and then with a full random
 * list. Passwords are hashed and verified under separate rules for employees and for the
 * administrator.
 */
#include "Passwords.h"
#include "TemplateText.h"
#include "TestMain.h"

#include <QRandomGenerator>
#include <QTest>

class TestText : public QObject
{
    Q_OBJECT
private slots:
    void templateExamples_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        // Each value takes four hex digits and a sign. Negatives are stored as -(v + 1): -256
        // gives 255, or "00FF-", and -32768 gives 7FFF, so the lowest value fits without overflow.
        QTest::newRow("0") << 0 << "0000+";
        QTest::newRow("255") << 255 << "00FF+";
        QTest::newRow("-1") << -1 << "0000-";
        QTest::newRow("-256") << -256 << "00FF-";
        QTest::newRow("32767") << 32767 << "7FFF+";
        QTest::newRow("-32768") << -32768 << "7FFF-";
    }
    void templateExamples()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        QVector<qint16> t(kTemplateValues, 0);
        t[0] = qint16(value);
        const QString s = TemplateToText(t);
        QCOMPARE(s.left(5), text);
        // Reads the expected text rather than the one just produced, so an error made alike in
        // both directions would still show.
        QCOMPARE(TextToTemplate(text + s.mid(5)).at(0), qint16(value));
    }

    void templateRoundTrip()
    {
        QVector<qint16> t(kTemplateValues);
        // The fixed seed gives the same list on every run, so a failure can be repeated.
        QRandomGenerator rng(42);
        for (qint16& v : t)
            v = qint16(rng.bounded(65536) - 32768);
        // Forces both ends of the 16-bit range and a -1 into the list, since the random values
        // need not include them.
        t[0] = 32767;
        t[1] = -32768;
        t[599] = -1;
        const QString s = TemplateToText(t);
        QCOMPARE(s.size(), kTemplateTextLength);
        QCOMPARE(TextToTemplate(s), t);
    }

    void passwords()
    {
        // Employee passwords ignore letter case; Null never verifies; empty verifies empty.
        const QString h = Passwords::hashEmployee(QStringLiteral("Secret1"));
        QVERIFY(!h.contains(QStringLiteral("Secret1")));
        QVERIFY(Passwords::verifyEmployee(h, QStringLiteral("sEcReT1")));
        QVERIFY(!Passwords::verifyEmployee(h, QStringLiteral("Secret2")));
        QVERIFY(!Passwords::verifyEmployee(QVariant(), QString()));
        // The hash of an empty password is a stored value and differs from Null, which is refused
        // above.
        QVERIFY(Passwords::verifyEmployee(Passwords::hashEmployee(QString()), QString()));
        // The administrator password: exact for the administration program, folded at the station.
        const QString a = Passwords::hashAdmin(QStringLiteral("Boss"));
        QVERIFY(Passwords::isAdminSet(a));
        QVERIFY(Passwords::verifyAdminExact(a, QStringLiteral("Boss")));
        QVERIFY(!Passwords::verifyAdminExact(a, QStringLiteral("boss")));
        QVERIFY(Passwords::verifyAdminFolded(a, QStringLiteral("bOSS")));
        QVERIFY(!Passwords::isAdminSet(QVariant()));
        // With no hash stored, even an empty entry must fail, or an unset administrator password
        // would let anyone in.
        QVERIFY(!Passwords::verifyAdminFolded(QString(), QString()));
    }
};

ZEL_TEST_MAIN(TestText)
#include "tst_text.moc"
