#pragma once

#include <QString>
#include <QVariant>
#include <memory>

class Database;
class RecordSet;

// What the employees tab shows of one employee, beside the name list.
struct EmployeeDetails
{
    QString userId;
    bool subtractsLunch = false; // the employee does not clock out for lunch
    QString lunchDuration;       // only when subtractsLunch
    bool verifiesByPassword = false;
    QString primaryFinger; // the enrolled template's finger, only without a password
    QString week1Schedule; // template names; empty for none
    QString week2Schedule;
    bool restrictToSchedule = false;
    QString street;
    QString city;
    QString state;
    QString zip;
    QString phone1;
    QString phone2;
    int wrongPasswords = 0; // typed at the stations, with the moment of the last one
    QString lastWrongPassword;
};

// The queries behind the employees tab, without a window.
class EmployeeStore
{
public:
    explicit EmployeeStore(Database& db) : m_db(db) {}

    // Every employee by name, updatable (the add and edit dialogs write through it).
    std::unique_ptr<RecordSet> openEmployees();
    // The personal information fields by description, updatable.
    std::unique_ptr<RecordSet> openPersonalFields();
    // The details of the employee users stands on.
    EmployeeDetails details(const RecordSet& users);
    // An employee's value of one personal information field; empty when there is none.
    QString personalValue(const QString& userId, const QVariant& personalInfoId);

private:
    QString templateName(const QVariant& id);

    Database& m_db;
};
