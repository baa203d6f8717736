#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QString>

// The widget kit's colour theme: named colours ("primary1", "text", "canvas",
// ...) that the widgets look up by key whenever they paint with theme colours
// switched on. A fresh theme holds the kit's default palette.
class QtMaterialTheme : public QObject
{
    Q_OBJECT

public:
    explicit QtMaterialTheme(QObject* parent = nullptr);

    // Invalid colour for a key the theme does not know.
    QColor getColor(const QString& key) const;
    void setColor(const QString& key, const QColor& color);

    // The default palette, for tests and for resetting a theme.
    static QHash<QString, QColor> defaultColors();

private:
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
