#pragma once

#include <QColor>
#include <QHash>
#include <QString>

// The widget kit's colour theme, its default palette: named colours
// ("primary1", "text", "canvas", ...) that the widgets look up by key whenever
// they paint with theme colours switched on.
class QtMaterialTheme
{
public:
    QtMaterialTheme();

    // Invalid colour for a key the theme does not know.
    QColor getColor(const QString& key) const;

private:
    static QHash<QString, QColor> defaultColors();

    QHash<QString, QColor> m_colors;
};

// Options shared by the kit's buttons. The numbers are part of the interface:
// callers may store and pass them as plain ints.
namespace Material {

enum Role { Default = 0, Primary = 1, Secondary = 2 };
enum RippleStyle { CenteredRipple = 0, PositionedRipple = 1, NoRipple = 2 };
enum ButtonIconPlacement { LeftIcon = 0, RightIcon = 1 };
enum OverlayStyle { NoOverlay = 0, TintedOverlay = 1, GrayOverlay = 2 };
enum ButtonPreset { FlatPreset = 0, CheckablePreset = 1 };

} // namespace Material
