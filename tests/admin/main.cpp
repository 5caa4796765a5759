// Runs every test class of the administration folder in one executable.
#include "AdminTests.h"

#include "AdminLogic.h"
#include "Passwords.h"
#include "Settings.h"
#include "TestSupport.h"
#include "VMessage.h"
#include "frmMain.h"

#include <QApplication>
#include <QTest>

// Runs the registered classes one after another. Each test object is made just before its run and
// destroyed before the next one is made, so no two of them live at once.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    installUiPrompter();
    int status = 0;
    for (auto& make : adminTestFactories()) {
        std::unique_ptr<QObject> t = make();
        // qExec returns the number of failed tests. The OR keeps an earlier failure: 2 followed by
        // 0 stays 2, so the exit status is 0 only when no class failed.
        status |= QTest::qExec(t.get(), argc, argv);
    }
    return status;
}

std::vector<TestFactory>& adminTestFactories()
{
    // The list is built on the first call. The static RegisterAdminTest objects call this before
    // main starts, in an order between source files that C++ leaves open, so a plain global might
    // not exist yet.
    static std::vector<TestFactory> f;
    return f;
}

void resetAdminSettings()
{
    const QString app = QStringLiteral("Zelmadm");
    Settings::write(app, QStringLiteral("TAB SELECTED"), QStringLiteral("Tab"),
                    QStringLiteral("0"));
    Settings::write(app, QStringLiteral("Config"), QStringLiteral("Show Help"),
                    QStringLiteral("1"));
    Settings::write(app, QStringLiteral("General"), QStringLiteral("FileName"), QString());
}

std::unique_ptr<frmMain> openMain(const ScratchDatabase& scratch)
{
    auto main = std::make_unique<frmMain>(scratch.open(500));
    main->FormLoad();
    return main;
}

void addEmployee(Database& db, const QString& id, const QString& name, const QString& password,
                 bool fingerprint)
{
    // Takes the password as plain text and stores its hash.
    const bool ok = db.execute(
        QStringLiteral(
            "INSERT INTO UserInfo (UserId, Name, Password, UseFingerprint, "
            "RestrictToSchedule, LunchPunchOut, LunchDuration) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {id, name, Passwords::hashEmployee(password), fingerprint, false, false, 30});
    if (!ok)
        qFatal("addEmployee: %s", qPrintable(db.lastErrorText()));
}

void addEmployeeRows(Database& db, const QString& id, int personalFieldId)
{
    // The chain stops at the first insert that fails. The 480 of TotalTime is the span from 08:00
    // to 16:00 in minutes; change them together.
    const bool ok =
        db.execute(
            QStringLiteral("INSERT INTO HoursWorked (UserId, Type, TimeIn, TimeOut, Completed, "
                           "TotalTime) VALUES (?, 0, '2026-03-02 08:00:00', "
                           "'2026-03-02 16:00:00', ?, 480)"),
            {id, true}) &&
        db.execute(QStringLiteral("INSERT INTO CustomPersonalData (UserId, PersonalInfoId, Data) "
                                  "VALUES (?, ?, ?)"),
                   {id, personalFieldId, QStringLiteral("value of ") + id}) &&
        db.execute(
            QStringLiteral("INSERT INTO Template (UserId, FingerId, Template) VALUES (?, 2, 'x')"),
            {id}) &&
        db.execute(QStringLiteral("INSERT INTO UserSchedule (UserId, StartDate) VALUES (?, "
                                  "'2026-03-01 00:00:00')"),
                   {id});
    if (!ok)
        qFatal("addEmployeeRows: %s", qPrintable(db.lastErrorText()));
}

int countRows(Database& db, const QString& table, const QString& userId)
{
    // A table name cannot be bound as a parameter, so it is put into the text; the ID is bound.
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE UserId = ?").arg(table), {userId})
        .toInt();
}

int addPersonalField(Database& db, const QString& description)
{
    db.execute(QStringLiteral("INSERT INTO CustomPersonalFields (Description) VALUES (?)"),
               {description});
    // The new ID is found by the description, so each description should be used once per
    // database.
    return db
        .scalar(QStringLiteral("SELECT PersonalInfoId FROM CustomPersonalFields WHERE "
                               "Description = ?"),
                {description})
        .toInt();
}

int addTemplate(Database& db, const QString& name)
{
    db.execute(QStringLiteral("INSERT INTO ScheduleTemplate (TempName) VALUES (?)"), {name});
    return db
        .scalar(QStringLiteral("SELECT SchedTempId FROM ScheduleTemplate WHERE TempName = ?"),
                {name})
        .toInt();
}

void setUserDigits(Database& db, int digits)
{
    // Changes the length alone; IDs already stored keep theirs.
    if (!bEnsureConfigRow(db) ||
        !db.execute(QStringLiteral("UPDATE Config SET UserDigits = ?"), {digits}))
        qFatal("setUserDigits: %s", qPrintable(db.lastErrorText()));
}
