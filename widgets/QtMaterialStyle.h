#pragma once

#include "QtMaterialTheme.h"

#include <QColor>
#include <QCommonStyle>
#include <QPointer>

class QImage;
class QPixmap;

// The pixmap's shape filled with `color`, on an image with an alpha channel:
// an icon without one would otherwise lose a translucent colour's
// transparency (a disabled icon turning black).
QImage TintedImage(const QPixmap& pixmap, const QColor& color);

// The kit's style: one shared instance that the kit's widgets set as their
// style and through which they look up theme colours. The widgets paint
// themselves; the style only keeps Qt's own decorations (focus frames and the
// like) plain.
class QtMaterialStyle : public QCommonStyle
{
    Q_OBJECT

public:
    // Created on first use as a child of the application object, so it goes
    // away with the application rather than at static destruction.
    static QtMaterialStyle& instance();

    QColor themeColor(const QString& key) const;

private:
    QtMaterialStyle();

    QtMaterialTheme m_theme;
};
