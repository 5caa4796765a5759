/*
 * Declares the export window, whose child widgets are public members, while the chosen type,
 * folder and panel state are private and read through accessors.
 */
#pragma once

#include "Database.h"
#include "ReportDefinition.h"

#include <QDialog>
#include <QVector>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QTreeView;
class QWidget;

// Asks for the export file and its type, then exports the chosen report.
class frmExport : public QDialog
{
    Q_OBJECT
public:
    frmExport(Database& db, int reportId, const QString& reportName, ReportVariables& variables,
              QWidget* parent = nullptr);

    QLabel* lblName;
    QLineEdit* txtFileName;
    QPushButton* cmdBrowse;
    QVector<QRadioButton*> optPrintFileType; // the six types, then "PDF document"
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QWidget* fraBrowse;
    QComboBox* drvDrive;
    QTreeView* dirPath;
    QListView* filFiles;

    static QStringList fileTypeCaptions();
    // Gives -1 for an index outside 0 to 6.
    static int fileTypeCode(int option); // option index -> export type code

    int exportType() const { return m_type; }
    QString exportFolder() const { return m_folder; }
    void setExportFolder(const QString& folder);
    bool isWide() const { return m_wide; }

private slots:
    void cmdOK_Click();
    void cmdBrowse_Click();

private:
    // Held by reference, like m_variables, so both must outlive the window.
    Database& m_db;
    int m_reportId;
    ReportVariables& m_variables;
    // An export type code from fileTypeCode, not the option index.
    int m_type;
    // An absolute path; change it through setExportFolder so the browse panel shows the same
    // folder.
    QString m_folder;
    bool m_wide = false;
    QFileSystemModel* m_dirs;
    QFileSystemModel* m_files;
};
