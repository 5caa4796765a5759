#pragma once

#include "Database.h"
#include "ReportDesign.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

// The visual report builder: the report list and, for the chosen report, six tabs that pick
// its tables, shown expressions, variables, criteria, grouping and ordering. Every change is
// written at once; there is nothing to save on leaving.
class frmReportBuilder : public QDialog
{
    Q_OBJECT
public:
    explicit frmReportBuilder(Database& db, QWidget* parent = nullptr);
    ~frmReportBuilder() override;

    enum Tab
    {
        kTables,
        kDisplay,
        kVariables,
        kCriteria,
        kGroupBy,
        kOrderBy
    };

    QListWidget* lstReports;
    QPushButton* cmdNewReport;
    QPushButton* cmdEditReport;
    QPushButton* cmdDeleteReport;
    QPushButton* cmdSeeSQL;
    QPushButton* cmdExit;
    QTabWidget* tabReportBuilder;
    QLabel* txtAdditionalInfo;

    // Tables
    QListWidget* lstAvailableTables;
    QListWidget* lstSelectedTables;
    QPushButton* cmdAddOneTable;
    QPushButton* cmdRemoveOneTable;
    QPushButton* cmdRemoveAllTables;
    // Display
    QListWidget* lstDisplayFieldNames;
    QLineEdit* txtExpression;
    QListWidget* lstExpression;
    QPushButton* cmdAddOneExpression;
    QPushButton* cmdAddAllExpressions;
    QPushButton* cmdRemoveOneExpression;
    QPushButton* cmdRemoveAllExpressions;
    // Variables
    QLineEdit* txtVariableName;
    QComboBox* cboVariableType;
    QLineEdit* txtDefaultValue;
    QPushButton* cmdAddVariable;
    QListWidget* lstVariableNames;
    QLabel* lblType;
    QLabel* lblDefault;
    QPushButton* cmdRemoveVariable;
    // Criteria
    QComboBox* cboCriteriaLeftExpression;
    QComboBox* cboCondition;
    QComboBox* cboCriteriaRightExpression;
    QRadioButton* optAndCriteria;
    QRadioButton* optOrCriteria;
    QPushButton* cmdAddCriteria;
    QListWidget* lstCriteriaExpressions;
    QPushButton* cmdRemoveCriteria;
    // Group By
    QComboBox* cboGroupByType;
    QListWidget* lstGroupByAvailable;
    QListWidget* lstGroupedBy;
    QPushButton* cmdAddOneGroupBy;
    QPushButton* cmdAddAllGroupBy;
    QPushButton* cmdRemoveOneGroupBy;
    QPushButton* cmdRemoveAllGroupBy;
    // Order By
    QListWidget* lstOrderByAvailable;
    QListWidget* lstOrderedBy;
    QPushButton* cmdAddOneOrderBy;
    QPushButton* cmdAddAllOrderBy;
    QPushButton* cmdRemoveOneOrderBy;
    QPushButton* cmdRemoveAllOrderBy;

    int currentReportId() const { return m_design.reportId(); }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* buildTablesTab();
    QWidget* buildDisplayTab();
    QWidget* buildVariablesTab();
    QWidget* buildCriteriaTab();
    QWidget* buildGroupByTab();
    QWidget* buildOrderByTab();
    void connectControls();

    void LoadReports();
    void reportChosen();
    void updateButtons();
    void RefreshTab();
    void updateTabButtons();
    QStringList chosenFields() const;

    void cmdNewReport_Click();
    void cmdEditReport_Click();
    // The layout file of a report just made or renamed, unless it is there.
    void writeLayout(const QString& fileName, const QString& title);
    void cmdDeleteReport_Click();
    void cmdSeeSQL_Click();
    void addTable();
    void addCriterion();
    void variableChosen();
    void removeSelected(DesignList list, QListWidget* from);
    void addTexts(DesignList list, const QStringList& texts);
    void showAdditionalInfo(QListWidget* list, const QPoint& pos);

    Database& m_db;
    ReportDesign m_design;
    QStringList m_tables;              // the tables this database offers
    bool m_rightPicked = false;        // the criterion's right-hand text was picked from its list
    bool m_rightTyped = false;         // Enter in the box: the text is typed, even if it names one
    QListWidget* m_heldList = nullptr; // the list the left button went down in
};
