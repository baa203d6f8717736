#pragma once

#include "QtMaterialFlatButton.h"

class QtMaterialRaisedButtonOvuPrivate;
class QGraphicsDropShadowEffect;
class QStateMachine;

// The program's push button: a flat button with an opaque background, a
// minimum height of 42 and a drop shadow that deepens while a mouse button is
// held. It starts in a light blue (#7FB7F8 at alpha 178) with white text;
// other colours are set through setBackgroundColor. Disabling it removes the
// shadow and stops its animation; enabling it restores the resting shadow.
class QtMaterialRaisedButtonOvu : public QtMaterialFlatButton
{
    Q_OBJECT

public:
    explicit QtMaterialRaisedButtonOvu(QWidget* parent = nullptr);
    ~QtMaterialRaisedButtonOvu() override;

    // For tests and for callers that want to restyle the shadow.
    QGraphicsDropShadowEffect* shadowEffect() const;
    QStateMachine* shadowStateMachine() const;

protected:
    bool event(QEvent* event) override;

private:
    Q_DISABLE_COPY(QtMaterialRaisedButtonOvu)
    Q_DECLARE_PRIVATE(QtMaterialRaisedButtonOvu)
};
