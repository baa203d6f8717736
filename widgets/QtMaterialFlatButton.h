#pragma once

#include "QtMaterialTheme.h"

#include <QPushButton>
#include <QScopedPointer>

class QtMaterialFlatButtonPrivate;

// A push button that paints itself: a rounded background, an overlay that
// fades in on hover and press, an optional pulsing focus halo, and the text
// with an optional icon tinted in the text colour.
//
// Colours left unset come from the kit's theme:
//   foreground  set colour, else "canvas" in opaque mode, else by role
//               (Primary "primary1", Secondary "accent1", otherwise "text")
//   background  set colour, else by role as above
//   overlay     set colour, else the foreground colour
//   disabled foreground / background   set colour, else "disabled" / "disabled3"
class QtMaterialFlatButton : public QPushButton
{
    Q_OBJECT

    Q_PROPERTY(QColor foregroundColor WRITE setForegroundColor READ foregroundColor)
    Q_PROPERTY(QColor backgroundColor WRITE setBackgroundColor READ backgroundColor)
    Q_PROPERTY(QColor overlayColor WRITE setOverlayColor READ overlayColor)
    Q_PROPERTY(QColor disabledForegroundColor WRITE setDisabledForegroundColor READ disabledForegroundColor)
    Q_PROPERTY(QColor disabledBackgroundColor WRITE setDisabledBackgroundColor READ disabledBackgroundColor)
    Q_PROPERTY(qreal fontSize WRITE setFontSize READ fontSize)

public:
    explicit QtMaterialFlatButton(QWidget* parent = nullptr,
                                  Material::ButtonPreset preset = Material::FlatPreset);
    explicit QtMaterialFlatButton(const QString& text, QWidget* parent = nullptr,
                                  Material::ButtonPreset preset = Material::FlatPreset);
    QtMaterialFlatButton(const QString& text, Material::Role role, QWidget* parent = nullptr,
                         Material::ButtonPreset preset = Material::FlatPreset);
    ~QtMaterialFlatButton() override;

    void applyPreset(Material::ButtonPreset preset);
    void setPreset(int preset) { applyPreset(Material::ButtonPreset(preset)); }

    void setUseThemeColors(bool value);
    bool useThemeColors() const;

    void setRole(Material::Role role);
    Material::Role role() const;

    void setForegroundColor(const QColor& color);
    QColor foregroundColor() const;

    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const;

    void setOverlayColor(const QColor& color);
    QColor overlayColor() const;

    void setDisabledForegroundColor(const QColor& color);
    QColor disabledForegroundColor() const;

    void setDisabledBackgroundColor(const QColor& color);
    QColor disabledBackgroundColor() const;

    void setFontSize(qreal size);
    qreal fontSize() const;

    void setHaloVisible(bool visible);
    bool isHaloVisible() const;

    void setOverlayStyle(Material::OverlayStyle style);
    Material::OverlayStyle overlayStyle() const;

    void setRippleStyle(Material::RippleStyle style);
    Material::RippleStyle rippleStyle() const;

    void setIconPlacement(Material::ButtonIconPlacement placement);
    Material::ButtonIconPlacement iconPlacement() const;

    void setCornerRadius(qreal radius);
    qreal cornerRadius() const;

    void setBackgroundMode(Qt::BGMode mode);
    Qt::BGMode backgroundMode() const;

    void setBaseOpacity(qreal opacity);
    qreal baseOpacity() const;

    void setCheckable(bool value);

    void setHasFixedRippleRadius(bool value);
    bool hasFixedRippleRadius() const;

    void setFixedRippleRadius(qreal radius);

    void setTextAlignment(Qt::Alignment alignment);
    Qt::Alignment textAlignment() const;

    QSize sizeHint() const override;
    // The narrowest size at which the text still shows whole: on at most two
    // lines, broken where the text's language allows a line break. Layouts
    // use it for buttons whose size policy lets them shrink.
    QSize minimumSizeHint() const override;

    // The text as the button draws it at its current size: unchanged while
    // it fits on one line, else on two lines where it fits so, else elided.
    QString displayedText() const;

protected:
    enum {
        IconPadding = 12
    };

    // For derived buttons that extend the private data.
    QtMaterialFlatButton(QtMaterialFlatButtonPrivate& d, QWidget* parent = nullptr,
                         Material::ButtonPreset preset = Material::FlatPreset);

    void checkStateSet() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    virtual void drawBackground(QPainter* painter);
    virtual void drawHalo(QPainter* painter);
    virtual void drawForeground(QPainter* painter);

    virtual void updateClipPath();

    const QScopedPointer<QtMaterialFlatButtonPrivate> d_ptr;

private:
    Q_DISABLE_COPY(QtMaterialFlatButton)
    Q_DECLARE_PRIVATE(QtMaterialFlatButton)
};
