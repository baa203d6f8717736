/*
 * Draws a progress bar as a thin rounded track with a fill whose width follows the value's share
 * of the range.
 */
#include "QtMaterialProgressOvu.h"

#include "QtMaterialStyle.h"

#include <QPainter>
#include <QPainterPath>

class QtMaterialProgressOvuPrivate
{
public:
    QColor progressColor;
    QColor backgroundColor;
    // Overridden at once, because each colour setter in the constructor clears it.
    bool useThemeColors = true;
};

QtMaterialProgressOvu::QtMaterialProgressOvu(QWidget* parent)
    : QProgressBar(parent)
    , d(new QtMaterialProgressOvuPrivate)
{
    // Explicit colours are set, so the theme colours only show after setUseThemeColors(true).
    setProgressColor(QColor(QStringLiteral("#ADD1D8")));
    setBackgroundColor(QColor(QStringLiteral("#e5f1fb")));
    setStyleSheet(QStringLiteral("QProgressBar { height: 80px; }"));
}

QtMaterialProgressOvu::~QtMaterialProgressOvu() = default;

void QtMaterialProgressOvu::setUseThemeColors(bool state)
{
    if (d->useThemeColors == state)
        return;
    d->useThemeColors = state;
    update();
}

bool QtMaterialProgressOvu::useThemeColors() const
{
    return d->useThemeColors;
}

void QtMaterialProgressOvu::setProgressColor(const QColor& color)
{
    d->progressColor = color;
    d->useThemeColors = false;
    update();
}

QColor QtMaterialProgressOvu::progressColor() const
{
    // An invalid colour falls back to the theme colour even when theme colours are off.
    if (d->useThemeColors || !d->progressColor.isValid())
        return QtMaterialStyle::instance().themeColor(QStringLiteral("primary1"));
    return d->progressColor;
}

void QtMaterialProgressOvu::setBackgroundColor(const QColor& color)
{
    d->backgroundColor = color;
    d->useThemeColors = false;
    update();
}

QColor QtMaterialProgressOvu::backgroundColor() const
{
    if (d->useThemeColors || !d->backgroundColor.isValid())
        return QtMaterialStyle::instance().themeColor(QStringLiteral("border"));
    return d->backgroundColor;
}

void QtMaterialProgressOvu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QBrush brush(Qt::SolidPattern);
    brush.setColor(isEnabled() ? backgroundColor()
                               : QtMaterialStyle::instance().themeColor(QStringLiteral("disabled")));
    painter.setBrush(brush);
    painter.setPen(Qt::NoPen);

    QPainterPath path;
    // A 6-pixel track centred vertically, with 3-pixel corner radii so its ends are fully round.
    path.addRoundedRect(0, height() / 2 - 3, width(), 6, 3, 3);
    // Filling the whole rect through this clip paints only the track; the fill later is clipped to
    // it too.
    painter.setClipPath(path);
    painter.drawRect(rect());

    // A disabled bar shows only the track in the theme's "disabled" colour, with no fill.
    if (!isEnabled())
        return;

    // An empty range has no share to show.
    const qint64 span = qint64(maximum()) - minimum();
    if (span <= 0)
        return;

    brush.setColor(progressColor());
    painter.setBrush(brush);
    // 64-bit maths keeps width times value from overflowing int. For example, width 200 with range
    // 0 to 50 and value 20 gives 80 pixels; a value below the minimum gives a negative width,
    // which the bound turns into 0.
    const qint64 filled = qint64(width()) * (qint64(value()) - minimum()) / span;
    painter.drawRect(0, 0, int(qBound<qint64>(0, filled, width())), height());
}
