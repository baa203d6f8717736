/*
 * Paints an icon-only button, optionally tinted, and adds a centred ripple through a child overlay
 * on every mouse press.
 */
#include "QtMaterialIconButton.h"

#include "QtMaterialRipple.h"
#include "QtMaterialRippleOverlay.h"
#include "QtMaterialStyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

QtMaterialIconButton::QtMaterialIconButton(const QIcon& icon, QWidget* parent)
    : QAbstractButton(parent)
    , m_rippleOverlay(new QtMaterialRippleOverlay(this))
{
    setIcon(icon);
    setStyle(&QtMaterialStyle::instance());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QtMaterialIconButton::~QtMaterialIconButton() = default;

QSize QtMaterialIconButton::sizeHint() const
{
    // Adds Padding on each side; a 24x24 icon gives a 32x32 hint.
    return iconSize() + QSize(2 * Padding, 2 * Padding);
}

void QtMaterialIconButton::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void QtMaterialIconButton::setDisabledColor(const QColor& color)
{
    m_disabledColor = color;
    update();
}

void QtMaterialIconButton::mousePressEvent(QMouseEvent* event)
{
    // The ripple starts at the button's centre wherever the click lands, and grows to half the
    // longer side: a 40x30 button gives 20.
    auto* ripple = new QtMaterialRipple(rect().center());
    ripple->setRadiusEndValue(qMax(width(), height()) / 2.0);
    ripple->setOpacityStartValue(0.35);
    // An unset colour falls back to the theme's "text" colour, so a ripple is visible even for an
    // untinted icon.
    ripple->setColor(m_color.isValid() ? m_color : QtMaterialStyle::instance().themeColor(QStringLiteral("text")));
    ripple->radiusAnimation()->setDuration(400);
    ripple->opacityAnimation()->setDuration(600);
    m_rippleOverlay->addRipple(ripple);

    // Called last so the base class still handles pressing and clicking.
    QAbstractButton::mousePressEvent(event);
}

void QtMaterialIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const QPixmap pixmap = icon().pixmap(iconSize(), mode, isChecked() ? QIcon::On : QIcon::Off);
    // No pixmap for the icon at this size, mode and state leaves the button blank.
    if (pixmap.isNull())
        return;

    QRect target(QPoint(0, 0), iconSize());
    // Centres the icon in the widget, so the padding is split evenly.
    target.moveCenter(rect().center());

    const QColor tint = isEnabled() ? m_color : m_disabledColor;
    // Without a valid tint the pixmap is drawn as the icon provides it, including its disabled
    // look.
    if (!tint.isValid()) {
        painter.drawPixmap(target, pixmap);
        return;
    }
    painter.drawImage(target, TintedImage(pixmap, tint));
}
