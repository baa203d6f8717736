/*
 * Keeps and paints the ripples of one widget. addRipple gives a ripple this overlay, reparents it
 * and starts it. The ripple later calls removeRipple from its finished signal. paintEvent draws
 * each listed ripple as a filled circle at its current radius and opacity.
 */
#include "QtMaterialRippleOverlay.h"

#include "QtMaterialRipple.h"

#include <QPainter>

QtMaterialRippleOverlay::QtMaterialRippleOverlay(QWidget* parent)
    : QtMaterialOverlayWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void QtMaterialRippleOverlay::addRipple(QtMaterialRipple* ripple)
{
    if (!ripple)
        return;
    ripple->setOverlay(this);
    // With the overlay as parent, a ripple still running when the overlay is destroyed goes with
    // it.
    ripple->setParent(this);
    m_ripples.push_back(ripple);
    ripple->start();
    update();
}

void QtMaterialRippleOverlay::removeRipple(QtMaterialRipple* ripple)
{
    // removeOne returns false for a ripple that is not listed or was already removed, so a second
    // call never deletes it twice.
    if (m_ripples.removeOne(ripple)) {
        // Called from the ripple's own finished signal: delete it later.
        ripple->setOverlay(nullptr);
        ripple->deleteLater();
        update();
    }
}

void QtMaterialRippleOverlay::setClipping(bool enable)
{
    m_useClip = enable;
    update();
}

void QtMaterialRippleOverlay::setClipPath(const QPainterPath& path)
{
    m_clipPath = path;
    update();
}

void QtMaterialRippleOverlay::paintEvent(QPaintEvent*)
{
    if (m_ripples.isEmpty())
        return;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (m_useClip)
        painter.setClipPath(m_clipPath);

    for (const QtMaterialRipple* ripple : m_ripples) {
        painter.setOpacity(ripple->opacity());
        painter.setBrush(ripple->brush());
        painter.drawEllipse(QPointF(ripple->center()), ripple->radius(), ripple->radius());
    }
}
