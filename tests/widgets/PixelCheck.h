#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <QtTest>

// Helpers for checking what a widget painted, through QWidget::grab().

namespace PixelCheck {

// `top` painted at its own alpha times `opacity` over an opaque `bottom`.
inline QColor Over(const QColor& top, const QColor& bottom, qreal opacity = 1.0)
{
    const qreal a = top.alphaF() * opacity;
    auto mix = [a](int t, int b) { return qRound(t * a + b * (1 - a)); };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
}

inline bool Near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

inline QString Text(const QColor& c)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

inline QImage Grab(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline QColor At(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

// Number of pixels within `tolerance` of `color` in the rectangle.
inline int Count(const QImage& image, const QColor& color, QRect area = QRect(), int tolerance = 3)
{
    if (area.isNull())
        area = image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (Near(QColor(image.pixel(x, y)), color, tolerance))
                ++n;
    return n;
}

// Gives a widget a plain white window background, so that what it paints
// over its background can be predicted.
inline void WhiteBackground(QWidget& widget)
{
    QPalette p = widget.palette();
    p.setColor(QPalette::Window, Qt::white);
    widget.setPalette(p);
}

} // namespace PixelCheck

#define QCOMPARE_COLOR(actual, expected)                                                                     \
    QVERIFY2(PixelCheck::Near((actual), (expected)),                                                          \
             qPrintable(PixelCheck::Text(actual) + QStringLiteral(" != ") + PixelCheck::Text(expected)))
