/*
 * Provides the shared style object, created lazily, and a helper that recolours a pixmap while
 * keeping its alpha.
 */
#include "QtMaterialStyle.h"

#include "QtMaterialTheme.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

QtMaterialStyle::QtMaterialStyle() = default;

QtMaterialStyle& QtMaterialStyle::instance()
{
    // QPointer becomes null if the application object deletes the style, so a later call creates a
    // new one instead of returning a dangling reference.
    static QPointer<QtMaterialStyle> style;
    if (!style) {
        style = new QtMaterialStyle;
        style->setParent(QCoreApplication::instance());
    }
    return *style;
}

QColor QtMaterialStyle::themeColor(const QString& key) const
{
    return m_theme.getColor(key);
}

QImage TintedImage(const QPixmap& pixmap, const QColor& color)
{
    QImage tinted = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    // SourceIn keeps each pixel's coverage from the icon and takes the colour from the fill, so
    // fully transparent pixels stay transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), color);
    return tinted;
}
