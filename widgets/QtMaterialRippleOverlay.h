#pragma once

#include "QtMaterialOverlayWidget.h"

#include <QList>
#include <QPainterPath>

class QtMaterialRipple;

// Child widget of a button on which press ripples are drawn, optionally
// clipped to a path (the button's rounded shape). It lets mouse events through.
class QtMaterialRippleOverlay : public QtMaterialOverlayWidget
{
    Q_OBJECT

public:
    explicit QtMaterialRippleOverlay(QWidget* parent = nullptr);

    // Takes ownership and starts the ripple.
    void addRipple(QtMaterialRipple* ripple);
    void removeRipple(QtMaterialRipple* ripple);

    void setClipping(bool enable);
    bool hasClipping() const { return m_useClip; }
    void setClipPath(const QPainterPath& path);

    const QList<QtMaterialRipple*>& ripples() const { return m_ripples; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QtMaterialRipple*> m_ripples;
    QPainterPath m_clipPath;
    bool m_useClip = false;
};
