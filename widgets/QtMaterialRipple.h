#pragma once

#include <QBrush>
#include <QColor>
#include <QParallelAnimationGroup>
#include <QPoint>

class QPropertyAnimation;
class QtMaterialRippleOverlay;

// One press ripple: a circle that grows from a centre while it fades out.
// Added to a ripple overlay, which paints it and deletes it when it has run.
class QtMaterialRipple : public QParallelAnimationGroup
{
    Q_OBJECT
    Q_PROPERTY(qreal radius WRITE setRadius READ radius)
    Q_PROPERTY(qreal opacity WRITE setOpacity READ opacity)

public:
    // Without an overlay until one takes it (QtMaterialRippleOverlay::addRipple).
    explicit QtMaterialRipple(const QPoint& center);

    void setOverlay(QtMaterialRippleOverlay* overlay) { m_overlay = overlay; }

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);

    void setColor(const QColor& color);
    QBrush brush() const { return m_brush; }
    QPoint center() const { return m_center; }

    QPropertyAnimation* radiusAnimation() const { return m_radiusAnimation; }
    QPropertyAnimation* opacityAnimation() const { return m_opacityAnimation; }

    void setOpacityStartValue(qreal value);
    void setOpacityEndValue(qreal value);
    void setRadiusStartValue(qreal value);
    void setRadiusEndValue(qreal value);
    void setDuration(int msecs);

private:
    QPropertyAnimation* animate(const QByteArray& property);

    QtMaterialRippleOverlay* m_overlay = nullptr;
    QPropertyAnimation* m_radiusAnimation;
    QPropertyAnimation* m_opacityAnimation;
    qreal m_radius = 0;
    qreal m_opacity = 0;
    QPoint m_center;
    QBrush m_brush;
};
