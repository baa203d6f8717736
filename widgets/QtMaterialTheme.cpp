/*
 * Holds the default palette in a hash that each theme fills once at construction. getColor returns
 * a default-constructed, invalid QColor for any key not in it.
 */
#include "QtMaterialTheme.h"

QtMaterialTheme::QtMaterialTheme()
    : m_colors(defaultColors())
{
}

QColor QtMaterialTheme::getColor(const QString& key) const
{
    return m_colors.value(key);
}

// The hash is built anew on each call, so every theme object has its own copy.
QHash<QString, QColor> QtMaterialTheme::defaultColors()
{
    // Translucent black keys keep their alpha so that text and disabled looks
    // blend with whatever lies below, as the buttons expect.
    auto black = [](qreal alpha) {
        QColor c(Qt::black);
        c.setAlphaF(alpha);
        return c;
    };
    // Keys are case-sensitive. "text" is black at 0.87 alpha and "canvas" is opaque white; these
    // are the pair the snackbar uses for its box and its text.
    return {
        {QStringLiteral("primary1"), QColor(0x00, 0xbc, 0xd4)},
        {QStringLiteral("primary2"), QColor(0x00, 0x97, 0xa7)},
        {QStringLiteral("primary3"), black(0.54)},
        {QStringLiteral("accent1"), QColor(0xff, 0x40, 0x81)},
        {QStringLiteral("accent2"), QColor(0xf5, 0xf5, 0xf5)},
        {QStringLiteral("accent3"), QColor(0x9e, 0x9e, 0x9e)},
        {QStringLiteral("text"), black(0.87)},
        {QStringLiteral("alternateText"), QColor(0xff, 0xff, 0xff)},
        {QStringLiteral("canvas"), QColor(0xff, 0xff, 0xff)},
        {QStringLiteral("border"), QColor(0xe0, 0xe0, 0xe0)},
        {QStringLiteral("disabled"), black(0.26)},
        {QStringLiteral("disabled2"), black(0.12)},
        {QStringLiteral("disabled3"), QColor(0xe0, 0xe0, 0xe0)},
    };
}
