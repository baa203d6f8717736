/*
 * Turns Enter and Leave events on a watched object into MouseInside(true) and MouseInside(false),
 * stopping both there; every other event goes to QObject's handler.
 */
#include "mouseHover.h"

#include <QEvent>

bool mouseHover::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter) {
        emit MouseInside(true);
        return true;
    }
    if (event->type() == QEvent::Leave) {
        emit MouseInside(false);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
