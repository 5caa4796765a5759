#pragma once

#include <QObject>
#include <QVector>
#include <functional>

class QLineEdit;
class QWidget;

// Enter in one of a row of time fields applies it and moves the focus on, as Tab does: to the
// next field, and from the last one to the widget after the row when that is enabled.
class EnterChain : public QObject
{
public:
    EnterChain(const QVector<QLineEdit*>& fields, QWidget* after,
               std::function<void(int field)> apply, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QVector<QLineEdit*> m_fields;
    QWidget* m_after;
    std::function<void(int)> m_apply;
};
