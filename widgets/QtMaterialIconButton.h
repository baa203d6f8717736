#pragma once

#include <QAbstractButton>
#include <QColor>

class QtMaterialRippleOverlay;

// A button that shows only an icon, with a centred ripple on press.
// The icon is drawn in its own colours; when a colour is set the icon is used
// as a mask and painted in that colour instead (the disabled colour likewise
// for a disabled button, which otherwise shows the icon's disabled pixmap).
class QtMaterialIconButton : public QAbstractButton
{
    Q_OBJECT

    Q_PROPERTY(QColor color WRITE setColor READ color)
    Q_PROPERTY(QColor disabledColor WRITE setDisabledColor READ disabledColor)

public:
    explicit QtMaterialIconButton(const QIcon& icon, QWidget* parent = nullptr);
    ~QtMaterialIconButton() override;

    QSize sizeHint() const override;

    void setColor(const QColor& color);
    QColor color() const { return m_color; }

    void setDisabledColor(const QColor& color);
    QColor disabledColor() const { return m_disabledColor; }


protected:
    enum { Padding = 4 };

    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QtMaterialRippleOverlay* m_rippleOverlay;
    QColor m_color;
    QColor m_disabledColor;
};
