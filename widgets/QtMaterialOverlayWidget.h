#pragma once

#include <QWidget>

// A transparent child widget that always covers its parent, following it
// through resizes and moves and through a change of parent. The ripple overlay
// and the snackbar draw on top of other widgets this way.
class QtMaterialOverlayWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QtMaterialOverlayWidget(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The area to cover, in the parent's coordinates.
    virtual QRect overlayGeometry() const;
};
