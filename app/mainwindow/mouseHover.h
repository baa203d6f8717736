#pragma once

#include <QObject>

// Event filter that reports the mouse entering and leaving the watched
// widget, and swallows those two events.
class mouseHover : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void MouseInside(bool status);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
