// The template name dialog and the naming of a new template.
#include "Doubles.h"
#include "SchedulePersistence.h"
#include "TestSupport.h"
#include "VMessage.h"
#include "frmSchedName.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Answers every name dialog that opens with the next entry: a name to type and OK, or
// nothing for Cancel.
class NameAnswers : public QObject
{
public:
    // Asking for a name blocks the test inside a modal dialog, so the answers come from a timer
    // that keeps firing in the dialog's own event loop.
    explicit NameAnswers(QStringList names) : m_names(std::move(names))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The cast gives null when no modal window is open or when it is another kind of
            // window. The tick then does nothing and the next one looks again, 10 ms later.
            auto* dialog = qobject_cast<frmSchedName*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("cmdCancel"));
            // With no answers left a further dialog is cancelled, so the test fails on a
            // comparison instead of hanging. Such a dialog is not counted in shown.
            if (m_names.isEmpty()) {
                cancel->click();
                return;
            }
            ++shown;
            const QString name = m_names.takeFirst();
            // A marker stands for Cancel because an empty entry already has a meaning: pressing OK
            // with no name.
            if (name == QLatin1String("<cancel>")) {
                cancel->click();
                return;
            }
            dialog->findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(name);
            dialog->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        });
        m_timer.start();
    }
    // Counts the scripted answers given, so the test can tell whether the user was asked again.
    int shown = 0;

private:
    // Used up from the front, one entry for each answer.
    QStringList m_names;
    QTimer m_timer;
};

} // namespace

class TestSchedName : public QObject
{
    Q_OBJECT
private slots:
    void dialog()
    {
        QWidget owner;
        owner.setGeometry(100, 100, 600, 400);
        frmSchedName f(&owner);
        auto* txtName = f.findChild<QLineEdit*>(QStringLiteral("txtName"));
        auto* cmdOK = f.findChild<QPushButton*>(QStringLiteral("cmdOK"));
        auto* cmdCancel = f.findChild<QPushButton*>(QStringLiteral("cmdCancel"));
        // The pointers are checked before use, so a renamed control fails the test here instead of
        // crashing it below.
        QVERIFY(txtName && cmdOK && cmdCancel);
        QCOMPARE(f.windowTitle(), QStringLiteral("Schedule Name"));
        QCOMPARE(f.findChild<QLabel*>(QStringLiteral("lblName"))->text(),
                 QStringLiteral("Please enter a name for the schedule:"));
        QCOMPARE(cmdOK->text(), QStringLiteral("&OK"));
        QCOMPARE(cmdCancel->text(), QStringLiteral("&Cancel"));
        QVERIFY(cmdOK->isDefault());
        // As long as the stored name may be, so nothing typed is cut without notice.
        QCOMPARE(txtName->maxLength(), kTemplateNameLength);
        // The spy is connected before any input, so a signal sent too early, while typing, would
        // be counted as well.
        QSignalSpy given(&f, &frmSchedName::nameGiven);
        // Uses show and not exec, because exec would block and the test could not go on to type
        // and click.
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Real key presses are sent to check that apostrophes are dropped during typing and the
        // rest of the name is kept.
        QTest::keyClicks(txtName, QStringLiteral("O'Neil's crew"));
        QCOMPARE(txtName->text(), QStringLiteral("ONeils crew"));
        QCOMPARE(given.count(), 0);
        cmdOK->click();
        QCOMPARE(given.count(), 1);
        QCOMPARE(given.first().first().toString(), QStringLiteral("ONeils crew"));
        QCOMPARE(f.result(), int(QDialog::Accepted));

        // Cancel and the close box report no name.
        for (const bool closeBox : {false, true}) {
            frmSchedName other(&owner);
            QSignalSpy none(&other, &frmSchedName::nameGiven);
            other.show();
            // A name is filled in first, so the missing signal is due to the way the dialog was
            // left and not to an empty field.
            other.findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(QStringLiteral("Late"));
            if (closeBox)
                other.close();
            else
                other.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
            QCOMPARE(none.count(), 0);
            QCOMPARE(other.result(), int(QDialog::Rejected));
        }
    }

    void newName_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<bool>("given");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("asked");
        QTest::newRow("free name") << QStringList{"Late"} << true << "Late" << QStringList{} << 1;
        QTest::newRow("taken, then free") << QStringList{"Day", "Day 2"} << true << "Day 2"
                                          << QStringList{"Template name already exists!"} << 2;
        // The comparison ignores case: "DAY" clashes with the stored "Day".
        QTest::newRow("taken in other letters")
            << QStringList{"DAY", "Day 2"} << true << "Day 2"
            << QStringList{"Template name already exists!"} << 2;
        // The whole name has to match, so "Da" is free although "Day" begins with it.
        QTest::newRow("a name that begins a stored one is free")
            << QStringList{"Da"} << true << "Da" << QStringList{} << 1;
        // An empty name ends the attempt after one message, whereas a taken name leads to a second
        // question.
        QTest::newRow("empty") << QStringList{""} << false << ""
                               << QStringList{"No template name was given!"} << 1;
        QTest::newRow("cancelled") << QStringList{"<cancel>"} << false << "" << QStringList{} << 1;
        QTest::newRow("taken, then cancelled") << QStringList{"Day", "<cancel>"} << false << ""
                                               << QStringList{"Template name already exists!"} << 2;
    }
    void newName()
    {
        QFETCH(QStringList, typed);
        QFETCH(bool, given);
        QFETCH(QString, name);
        QFETCH(QStringList, messages);
        QFETCH(int, asked);
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        auto db = scratch.open();
        QVERIFY(
            db->execute(QStringLiteral("INSERT INTO ScheduleTemplate (TempName) VALUES ('Day')")));
        SchedulePersistence store(*db);
        MessageScript script;
        // Must exist before the call below, which does not return until the dialogs have been
        // answered.
        NameAnswers answers(typed);
        QWidget owner;
        QString got;
        QCOMPARE(bAskNewTemplateName(&owner, store, got), given);
        // After a refusal or a cancel the name must still be empty, so a rejected text does not
        // reach the caller.
        QCOMPARE(got, name);
        QCOMPARE(script.texts(), messages);
        for (const auto& m : script.shown)
            QCOMPARE(m.title, QStringLiteral("Error"));
        QCOMPARE(answers.shown, asked);
    }
};

// Widgets need a full QApplication, which this main provides, unlike the guiless variant.
QTEST_MAIN(TestSchedName)
#include "tst_schedname.moc"
