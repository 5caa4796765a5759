#pragma once

#include <QStringList>

class Database;
class QComboBox;
class QLineEdit;
class QListWidget;
class QWidget;
class RecordSet;

// Fill lists from result sets in the set's order, so list index k is row k of the set.
int FillListFromColumn(RecordSet& rs, const QString& field, QListWidget* list);
int FillListFromColumn(RecordSet& rs, const QString& field, QComboBox* list);
void FillListFromArray(const QStringList& items, QListWidget* list);
void FillListFromArray(const QStringList& items, QComboBox* list);
// Selects the first item that begins with text (exact: letter case counts). Selecting runs the
// list's own change handling.
bool bSelectListItem(QListWidget* list, const QString& text, bool exact = true);
bool bSelectListItem(QComboBox* list, const QString& text, bool exact = true);
// For each source item, removes the first target item that begins with its text.
void RemoveListedItems(QListWidget* target, QListWidget* source);
void RemoveListedItems(QComboBox* target, QListWidget* source);
// Places frame centred in window (window border and title bar allowed for).
void CenterFrame(QWidget* frame, QWidget* window);
void FillListWithFieldNames(Database& db, const QString& table, QListWidget* list,
                            bool qualified = true);
void FillListWithFieldNames(Database& db, const QString& table, QComboBox* list,
                            bool qualified = true);

// A box that hides what is typed, one "*" for each character (not the style's own dot).
void makePasswordBox(QLineEdit* box);

// Screen units of 1/1440 inch to pixels at the screen's resolution, and back.
int twipsToPixels(double twips);
double pixelsToTwips(int pixels);
// Index of the first item beginning with text, or -1.
int findItemStartingWith(const QStringList& items, const QString& text, bool exact);
