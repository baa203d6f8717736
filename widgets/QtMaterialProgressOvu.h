#pragma once

#include <QColor>
#include <QProgressBar>
#include <QScopedPointer>

class QtMaterialProgressOvuPrivate;

// The program's progress bar: a 6-pixel rounded bar, centred vertically, that
// fills from the left with the share of its value. A disabled bar shows only
// the theme's "disabled" colour.
class QtMaterialProgressOvu : public QProgressBar
{
    Q_OBJECT

    Q_PROPERTY(QColor progressColor WRITE setProgressColor READ progressColor)
    Q_PROPERTY(QColor backgroundColor WRITE setBackgroundColor READ backgroundColor)

public:
    explicit QtMaterialProgressOvu(QWidget* parent = nullptr);
    ~QtMaterialProgressOvu() override;

    void setUseThemeColors(bool state);
    bool useThemeColors() const;

    void setProgressColor(const QColor& color);
    QColor progressColor() const;

    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Q_DISABLE_COPY(QtMaterialProgressOvu)
    const QScopedPointer<QtMaterialProgressOvuPrivate> d;
};
