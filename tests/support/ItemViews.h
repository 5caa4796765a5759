#pragma once

#include <QPoint>
#include <QString>

class QAbstractItemView;

// A list view over a model, read and used as a user would: its rows as shown, the current row,
// and a click on a row.
namespace itemview {

int count(const QAbstractItemView* view);
QString text(const QAbstractItemView* view, int row); // as the view shows it
int currentRow(const QAbstractItemView* view);        // -1 without one
// The text of the selected row, empty without a selection.
QString selectedText(const QAbstractItemView* view);
// Makes the row current (and selected, as the view's selection mode does), -1 for none.
void setCurrentRow(QAbstractItemView* view, int row);
// Clicks the middle of the row with the left button.
void clickRow(QAbstractItemView* view, int row);

} // namespace itemview
