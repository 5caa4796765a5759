#include "PagedOutput.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

// A PDF is written whole or not at all, with the title and creator every document carries.
class TestPagedOutput : public QObject
{
    Q_OBJECT

    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void writtenWholeOrKeptAsItWas()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        int pages = 0;
        QVERIFY(writePdf(path, QStringLiteral("Time Card"), [&pages](QPdfWriter& pdf, QString*) {
            QPainter p(&pdf);
            p.drawText(100, 100, QStringLiteral("first"));
            pdf.newPage();
            p.drawText(100, 100, QStringLiteral("second"));
            pages = 2;
            return true;
        }));
        QCOMPARE(pages, 2);
        const QByteArray written = read(path);
        QVERIFY(written.startsWith("%PDF-"));
        QVERIFY(written.contains("/Count 2"));

        // A painter that fails leaves the earlier file as it was and says why.
        QString error;
        QVERIFY(!writePdf(
            path, QStringLiteral("Time Card"),
            [](QPdfWriter& pdf, QString* why) {
                QPainter p(&pdf);
                p.drawText(100, 100, QStringLiteral("half"));
                *why = QStringLiteral("The report's query failed.");
                return false;
            },
            &error));
        QCOMPARE(error, QStringLiteral("The report's query failed."));
        QCOMPARE(read(path), written);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.pdf")});

        // A folder that does not exist is named in the error; nothing is made.
        const QString missing = dir.filePath(QStringLiteral("missing/out.pdf"));
        QVERIFY(!writePdf(
            missing, QString(), [](QPdfWriter&, QString*) { return true; }, &error));
        QVERIFY2(error.contains(missing), qPrintable(error));
        QVERIFY(!QFile::exists(missing));
    }
};

ZEL_TEST_MAIN(TestPagedOutput)
#include "tst_paged_output.moc"
