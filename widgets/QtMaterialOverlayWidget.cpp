/*
 * Keeps a child widget sized to its parent's whole rectangle by watching the parent's move and
 * resize events and moving that watch to each new parent.
 */
#include "QtMaterialOverlayWidget.h"

#include <QEvent>

QtMaterialOverlayWidget::QtMaterialOverlayWidget(QWidget* parent)
    : QWidget(parent)
{
    if (parent)
        parent->installEventFilter(this);
}

bool QtMaterialOverlayWidget::event(QEvent* event)
{
    // Without a parent there is nothing to follow, so parent-change events get no extra handling.
    if (!parent())
        return QWidget::event(event);

    switch (event->type()) {
    case QEvent::ParentChange:
        // The new parent is already set here, so the filter moves to it and the overlay takes its
        // size at once.
        parent()->installEventFilter(this);
        setGeometry(overlayGeometry());
        break;
    case QEvent::ParentAboutToChange:
        parent()->removeEventFilter(this);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool QtMaterialOverlayWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            setGeometry(overlayGeometry());
            break;
        default:
            break;
        }
    }
    // The base result is returned, so the parent's own events are never consumed here.
    return QWidget::eventFilter(watched, event);
}

QRect QtMaterialOverlayWidget::overlayGeometry() const
{
    const QWidget* widget = parentWidget();
    // The parent's rect starts at (0, 0), which covers it exactly from the child's side.
    return widget ? widget->rect() : QRect();
}
