/*
 * Private data of the raised button. initRaised fills every pointer below; until then all of them
 * are null.
 */
#pragma once

#include "QtMaterialFlatButton_p.h"

class QGraphicsDropShadowEffect;
class QState;
class QStateMachine;
class QtMaterialRaisedButtonOvu;

class QtMaterialRaisedButtonOvuPrivate : public QtMaterialFlatButtonPrivate
{
    Q_DISABLE_COPY(QtMaterialRaisedButtonOvuPrivate)
    Q_DECLARE_PUBLIC(QtMaterialRaisedButtonOvu)

public:
    explicit QtMaterialRaisedButtonOvuPrivate(QtMaterialRaisedButtonOvu* q);
    ~QtMaterialRaisedButtonOvuPrivate() override;

    void initRaised();

    /* The states and the effect belong to this machine and to the button. */
    QStateMachine* shadowStateMachine = nullptr;
    QState* normalState = nullptr;
    QState* pressedState = nullptr;
    QGraphicsDropShadowEffect* effect = nullptr;
};
