/*
 * Builds the raised button on top of the flat button. The private part adds a drop-shadow effect
 * and a two-state machine that animates the shadow's offset and blur when a mouse button goes down
 * or up. The constructor runs initRaised before anything else, because the accessors and event()
 * dereference the machine and effect it creates. event() ties the machine and the shadow to the
 * enabled state, then hands every event on to the flat button.
 */
#include "QtMaterialRaisedButtonOvu.h"

#include "QtMaterialRaisedButtonOvu_p.h"

#include <QEventTransition>
#include <QGraphicsDropShadowEffect>
#include <QPropertyAnimation>
#include <QState>
#include <QStateMachine>

QtMaterialRaisedButtonOvuPrivate::QtMaterialRaisedButtonOvuPrivate(QtMaterialRaisedButtonOvu* q)
    : QtMaterialFlatButtonPrivate(q)
{
}

QtMaterialRaisedButtonOvuPrivate::~QtMaterialRaisedButtonOvuPrivate() = default;

void QtMaterialRaisedButtonOvuPrivate::initRaised()
{
    Q_Q(QtMaterialRaisedButtonOvu);

    // The machine is a child of the button. addState reparents the states to the machine, and
    // setGraphicsEffect gives the effect to the button, so all of them are released with the
    // button.
    shadowStateMachine = new QStateMachine(q);
    normalState = new QState;
    pressedState = new QState;
    effect = new QGraphicsDropShadowEffect;
    // These values match normalState's, so the shadow looks the same before and after the machine
    // first enters that state.
    effect->setBlurRadius(7);
    effect->setOffset(QPointF(0, 2));
    effect->setColor(QColor(0, 0, 0, 75));

    q->setBackgroundMode(Qt::OpaqueMode);
    q->setMinimumHeight(42);
    q->setGraphicsEffect(effect);

    shadowStateMachine->addState(normalState);
    shadowStateMachine->addState(pressedState);

    normalState->assignProperty(effect, "offset", QPointF(0, 2));
    normalState->assignProperty(effect, "blurRadius", 7.0);
    pressedState->assignProperty(effect, "offset", QPointF(0, 5));
    pressedState->assignProperty(effect, "blurRadius", 29.0);

    // Each transition watches events sent to the button itself. A double click counts as a press,
    // so the shadow deepens then too.
    auto addTransition = [q](QEvent::Type type, QState* from, QState* to) {
        auto* transition = new QEventTransition(q, type);
        transition->setTargetState(to);
        from->addTransition(transition);
    };
    addTransition(QEvent::MouseButtonPress, normalState, pressedState);
    addTransition(QEvent::MouseButtonDblClick, normalState, pressedState);
    addTransition(QEvent::MouseButtonRelease, pressedState, normalState);

    // Default animations run on every transition whose target state assigns the property, so both
    // edges ease over 100 ms instead of jumping.
    auto* offsetAnimation = new QPropertyAnimation(effect, "offset", q);
    offsetAnimation->setDuration(100);
    shadowStateMachine->addDefaultAnimation(offsetAnimation);
    auto* blurAnimation = new QPropertyAnimation(effect, "blurRadius", q);
    blurAnimation->setDuration(100);
    shadowStateMachine->addDefaultAnimation(blurAnimation);

    shadowStateMachine->setInitialState(normalState);
    shadowStateMachine->start();
}

QtMaterialRaisedButtonOvu::QtMaterialRaisedButtonOvu(QWidget* parent)
    : QtMaterialFlatButton(*new QtMaterialRaisedButtonOvuPrivate(this), parent, Material::FlatPreset)
{
    d_func()->initRaised();
    setBackgroundColor(QColor(127, 183, 248, 178));
}

QtMaterialRaisedButtonOvu::~QtMaterialRaisedButtonOvu() = default;

QGraphicsDropShadowEffect* QtMaterialRaisedButtonOvu::shadowEffect() const
{
    return d_func()->effect;
}

QStateMachine* QtMaterialRaisedButtonOvu::shadowStateMachine() const
{
    return d_func()->shadowStateMachine;
}

bool QtMaterialRaisedButtonOvu::event(QEvent* event)
{
    Q_D(QtMaterialRaisedButtonOvu);

    if (event->type() == QEvent::EnabledChange) {
        if (isEnabled()) {
            // Starting again enters the initial normal state, so a button disabled in the middle
            // of a press comes back with the resting shadow.
            d->shadowStateMachine->start();
            d->effect->setEnabled(true);
        } else {
            d->shadowStateMachine->stop();
            d->effect->setEnabled(false);
        }
    }
    return QtMaterialFlatButton::event(event);
}
