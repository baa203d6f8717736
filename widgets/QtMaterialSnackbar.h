#pragma once

#include "QtMaterialOverlayWidget.h"

#include <QColor>
#include <QStringList>

class QTimer;
class QVariantAnimation;

// Short messages at the bottom of the parent window. A message slides in,
// stays for autoHideDuration() and slides out; messages added meanwhile wait
// their turn (one copy of a text on screen or waiting is enough): they are
// what the user must read, an outcome or a refusal. addInstantMessage tells
// the state of now: it cuts a current instant message short and shows the
// new one next, and it replaces an instant message still waiting rather than
// queueing behind it, so a device that comes and goes every few seconds
// leaves one current notice, not a backlog of stale ones. It never cuts a
// message of addMessage short; it shows right after it. The snackbar lets
// mouse events through to the window.
//
// It may be created without a parent and given one later; it always covers
// its parent and is hidden while no message is showing.
class QtMaterialSnackbar : public QtMaterialOverlayWidget
{
    Q_OBJECT

public:
    explicit QtMaterialSnackbar(QWidget* parent = nullptr);
    ~QtMaterialSnackbar() override;

    void setAutoHideDuration(int msecs);
    int autoHideDuration() const { return m_duration; }

    QColor backgroundColor() const; // theme "text"
    QColor textColor() const;       // theme "canvas"

    // The message on screen (also while it slides in or out), empty when none.
    QString currentMessage() const { return m_current; }
    // Messages waiting behind the current one, in the order they will show.
    QStringList pendingMessages() const;
    // The area the message box takes at the moment, in this widget's coordinates.
    QRect messageRect() const;

public slots:
    void addMessage(const QString& message);
    void addInstantMessage(const QString& message);

signals:
    // The message has slid in completely.
    void messageShown(const QString& message);
    // The message has gone; the next one, if any, follows.
    void messageHidden(const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Phase { Idle, Entering, Visible, Leaving };

    void showNext();
    void startHiding();
    void onSlideFinished();
    QSize boxSize() const;

    QString m_instant; // shown next when not empty
    QStringList m_queue;
    QString m_current;
    bool m_currentInstant = false;
    Phase m_phase = Phase::Idle;
    QVariantAnimation* m_slide;
    QTimer* m_hideTimer;
    qreal m_progress = 0; // 0 hidden, 1 fully shown
    int m_duration = 3000;
};
