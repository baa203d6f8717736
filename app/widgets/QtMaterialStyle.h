#pragma once

#include <QColor>
#include <QCommonStyle>
#include <QPointer>

class QtMaterialTheme;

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

    // The style takes ownership of the theme.
    void setTheme(QtMaterialTheme* theme);
    QtMaterialTheme* theme() const { return m_theme; }

    QColor themeColor(const QString& key) const;

private:
    QtMaterialStyle();

    QtMaterialTheme* m_theme = nullptr;
};
