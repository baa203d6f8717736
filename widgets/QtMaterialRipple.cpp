/*
 * One ripple is a parallel group of two property animations that drive its own radius and opacity
 * properties. Each setter stores the value and repaints the overlay, whose paintEvent reads them.
 * By default the opacity fades from 0.5 to 0 while the radius grows from 0 to 300, over 800 ms.
 * When the group finishes, the ripple asks its overlay to drop and delete it.
 */
#include "QtMaterialRipple.h"

#include "QtMaterialRippleOverlay.h"

#include <QPropertyAnimation>

QtMaterialRipple::QtMaterialRipple(const QPoint& center)
    : m_radiusAnimation(animate("radius"))
    , m_opacityAnimation(animate("opacity"))
    , m_center(center)
    , m_brush(Qt::black, Qt::SolidPattern)
{
    setOpacityStartValue(0.5);
    setOpacityEndValue(0);
    setRadiusStartValue(0);
    setRadiusEndValue(300);
    setDuration(800);

    // A ripple without an overlay stays alive after finishing; only an overlay's removeRipple
    // deletes it.
    connect(this, &QAbstractAnimation::finished, this, [this] {
        if (m_overlay)
            m_overlay->removeRipple(this);
    });
}

void QtMaterialRipple::setRadius(qreal radius)
{
    // An unchanged value skips the repaint.
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    if (m_overlay)
        m_overlay->update();
}

void QtMaterialRipple::setOpacity(qreal opacity)
{
    if (qFuzzyCompare(m_opacity, opacity))
        return;
    m_opacity = opacity;
    if (m_overlay)
        m_overlay->update();
}

void QtMaterialRipple::setColor(const QColor& color)
{
    m_brush.setColor(color);
}

void QtMaterialRipple::setOpacityStartValue(qreal value)
{
    m_opacityAnimation->setStartValue(value);
}

void QtMaterialRipple::setOpacityEndValue(qreal value)
{
    m_opacityAnimation->setEndValue(value);
}

void QtMaterialRipple::setRadiusStartValue(qreal value)
{
    m_radiusAnimation->setStartValue(value);
}

void QtMaterialRipple::setRadiusEndValue(qreal value)
{
    m_radiusAnimation->setEndValue(value);
}

void QtMaterialRipple::setDuration(int msecs)
{
    m_radiusAnimation->setDuration(msecs);
    m_opacityAnimation->setDuration(msecs);
}

QPropertyAnimation* QtMaterialRipple::animate(const QByteArray& property)
{
    // addAnimation gives the group ownership, so the animation needs no parent of its own.
    auto* animation = new QPropertyAnimation;
    animation->setTargetObject(this);
    animation->setPropertyName(property);
    animation->setEasingCurve(QEasingCurve::OutQuad);
    addAnimation(animation);
    return animation;
}
