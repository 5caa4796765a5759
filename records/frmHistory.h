#pragma once

#include "Audit.h"

#include <QDialog>

class Database;
class QTreeWidget;

// The audit history of one record: every change, oldest first, with when, where and by whom.
class frmHistory : public QDialog
{
    Q_OBJECT
public:
    frmHistory(Database& db, const QString& table, const QString& key, const QString& title,
               QWidget* parent);

    QTreeWidget* lstHistory;

    // One line per changed column: "Column: old -> new" (a password: "Column changed").
    static QString changesShown(const QString& changes);
};
