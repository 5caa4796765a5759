#pragma once

#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <functional>

class QLabel;
class QTimer;
class QWidget;

// The pop-up help of a window: a pale yellow hint that appears beside the pointer shortly after
// it rests on a control that has one, and goes when the pointer reaches a control that ends it.
// The hint label ("txtPopUp") is drawn on the window, always wholly inside it; its timer is
// "tmrPopUp". A disabled control shows no hint (the pointer is then over its container), and a
// hint goes as soon as its control is disabled or hidden (another tab chosen).
class PopUpHelp : public QObject
{
    Q_OBJECT
public:
    explicit PopUpHelp(QWidget* window);

    // Hints show only while this answers true (the window's "show help" box).
    void setEnabledCheck(std::function<bool()> enabled) { m_enabled = std::move(enabled); }
    // position: TOPLEFT, TOPRIGHT, BOTTOMLEFT or BOTTOMRIGHT, in any letter case.
    void addHint(QWidget* w, const QString& text, const QString& position);
    void addEnder(QWidget* w);

    // Starts the pause before the hint appears; empty text hides the hint at once.
    void show(const QString& text, const QString& position = {});
    QString text() const { return m_text; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void place();

    QWidget* m_window;
    QLabel* m_label;
    QTimer* m_timer;
    QString m_text;
    QString m_position;
    QPointer<QWidget> m_source; // the control whose hint is up, when it came from one
    std::function<bool()> m_enabled;
    // Which control shows which hint, and at which side of the pointer; empty text ends it.
    QHash<QObject*, QPair<QString, QString>> m_hints;
};
