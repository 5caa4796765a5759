#pragma once

#include "SchedulePersistence.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Planning many weeks at once, in one transaction each, with a line that says beforehand how
// many weeks and employees change:
//  - copying a week (one employee's or every listed employee's) to the weeks that follow it;
//  - giving employees a template's times on every date of a range.
class frmPlanWeeks : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kMaxWeeks = 52;

    // Copying the week of `week`: the chosen employee (oneId, may be empty) or all of allIds.
    frmPlanWeeks(SchedulePersistence& store, const DateTime& week, const QStringList& allIds,
                 const QString& oneId, const QString& oneName, QWidget* parent = nullptr);
    // Applying a template to the employees from `from` on.
    frmPlanWeeks(SchedulePersistence& store, const QStringList& ids, const DateTime& from,
                 QWidget* parent = nullptr);

    // What the choices change now; false (and the line says why) when they cannot be done.
    bool updatePreview();

    QSpinBox* spnWeeks = nullptr;
    QRadioButton* optOne = nullptr;
    QRadioButton* optAll = nullptr;
    QComboBox* cboTemplate = nullptr;
    QLineEdit* txtFrom = nullptr;
    QLineEdit* txtTo = nullptr;
    QLabel* lblPreview = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

public slots:
    void accept() override;

private:
    bool run(SchedulePersistence::PlanCount* count);
    void finish(QWidget* fields, const QString& okText);

    SchedulePersistence& m_store;
    bool m_copy;
    DateTime m_week = DateTime::noTime();
    QStringList m_allIds;
    QString m_oneId;
    QVector<TemplateEntry> m_templates;
};

// The line of a preview: "3 weeks of 2 employees change (6 weeks in all)."
QString sPlanPreview(const SchedulePersistence::PlanCount& c);
