/*
 * Fills list widgets and combo boxes, finds and removes their items by leading text, and converts
 * between twips and pixels to place frames. Selecting and removing both rest on one plain string
 * search, which runs over a copy of the item texts. The fill functions append and never clear, so
 * index k is row k of a set only when the list was empty before.
 */
#include "ListHelpers.h"

#include "Database.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QWidget>

namespace {

template <typename List> int fillFromColumn(RecordSet& rs, const QString& field, List* list)
{
    if (rs.isEmpty())
        return 0;
    int added = 0;
    for (int row = 0; row < rs.count(); ++row) {
        // A null value still adds an item, an empty one; skipping it would shift the later items
        // away from their row numbers.
        const QVariant v = rs.value(row, field);
        list->addItem(v.isNull() ? QString() : v.toString());
        ++added;
    }
    rs.moveFirst();
    return added;
}

QStringList itemsOf(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList itemsOf(QComboBox* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

} // namespace

// The exact flag governs letter case only, not length: "Ann" finds "Anna" either way, while "ann"
// finds it only when exact is false. An empty text matches the first item of a list that has one.
int findItemStartingWith(const QStringList& items, const QString& text, bool exact)
{
    for (int i = 0; i < items.size(); ++i) {
        // left() returns the whole item when it is shorter than the text, so lengths are compared
        // first. Upper-casing can lengthen a string ("ß" becomes "SS"), and without the check such
        // an item could match.
        const QString head = items[i].left(text.size());
        if (head.size() < text.size())
            continue;
        if (exact ? head == text : head.toUpper() == text.toUpper())
            return i;
    }
    return -1;
}

int FillListFromColumn(RecordSet& rs, const QString& field, QListWidget* list)
{
    return fillFromColumn(rs, field, list);
}

int FillListFromColumn(RecordSet& rs, const QString& field, QComboBox* list)
{
    return fillFromColumn(rs, field, list);
}

void FillListFromArray(const QStringList& items, QListWidget* list)
{
    list->addItems(items);
}

void FillListFromArray(const QStringList& items, QComboBox* list)
{
    list->addItems(items);
}

bool bSelectListItem(QListWidget* list, const QString& text, bool exact)
{
    const int i = findItemStartingWith(itemsOf(list), text, exact);
    if (i < 0)
        return false;
    list->setCurrentRow(i);
    return true;
}

bool bSelectListItem(QComboBox* list, const QString& text, bool exact)
{
    const int i = findItemStartingWith(itemsOf(list), text, exact);
    if (i < 0)
        return false;
    list->setCurrentIndex(i);
    return true;
}

void RemoveListedItems(QListWidget* target, QListWidget* source)
{
    for (int s = 0; s < source->count(); ++s) {
        // takeItem() hands the item over to the caller, hence the delete. The selection moves to
        // each match before it is removed, so the target's change handling runs along the way.
        if (bSelectListItem(target, source->item(s)->text(), true))
            delete target->takeItem(target->currentRow());
    }
}

void RemoveListedItems(QComboBox* target, QListWidget* source)
{
    for (int s = 0; s < source->count(); ++s) {
        if (bSelectListItem(target, source->item(s)->text(), true))
            target->removeItem(target->currentIndex());
    }
}

int twipsToPixels(double twips)
{
    double dpi = 96.0;
    if (QScreen* s = QGuiApplication::primaryScreen())
        dpi = s->logicalDotsPerInch();
    // At 96 dpi a pixel is 15 twips, so 240 twips give 16 pixels; 96 also stands in when there is
    // no screen.
    return qRound(twips * dpi / 1440.0);
}

double pixelsToTwips(int pixels)
{
    double dpi = 96.0;
    if (QScreen* s = QGuiApplication::primaryScreen())
        dpi = s->logicalDotsPerInch();
    return pixels * 1440.0 / dpi;
}

void CenterFrame(QWidget* frame, QWidget* window)
{
    // Window sizes include border and title bar, hence the small allowance; a window smaller
    // than its frame gives negative coordinates, as it should.
    const double winW = pixelsToTwips(window->frameGeometry().width());
    const double winH = pixelsToTwips(window->frameGeometry().height());
    const double frW = pixelsToTwips(frame->width());
    const double frH = pixelsToTwips(frame->height());
    // At 96 dpi, a frame 600 pixels wide in an 800 pixel window gives (12000 - 9000) / 2 - 50 =
    // 1450 twips, so x is 97 instead of 100.
    frame->move(twipsToPixels((winW - frW) / 2 - 50), twipsToPixels((winH - frH) / 2 - 240));
}

void FillListWithFieldNames(Database& db, const QString& table, QListWidget* list, bool qualified)
{
    for (const QString& f : db.fieldNames(table))
        list->addItem(qualified ? table + QLatin1Char('.') + f : f);
}

void FillListWithFieldNames(Database& db, const QString& table, QComboBox* list, bool qualified)
{
    for (const QString& f : db.fieldNames(table))
        list->addItem(qualified ? table + QLatin1Char('.') + f : f);
}

void makePasswordBox(QLineEdit* box)
{
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}
