/*
 * Drives the flat button's animated look by writing five qreal properties that the button reads
 * when it paints; each setter stores the value and asks the button to repaint. A parallel
 * top-level state runs two regions at once: hover, focus and press states, and checked or
 * unchecked states. Hover and focus changes come from event transitions on the button, while the
 * press and the check changes come from custom transition events that this object posts. The
 * per-state halo sizes are fixed here, but the opacities are only assigned once setupProperties()
 * runs, and again whenever it is called.
 */
#include "QtMaterialFlatButtonStateMachine.h"

#include "QtMaterialFlatButton.h"
#include "QtMaterialStateTransition.h"

#include <QEventTransition>
#include <QFocusEvent>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

// The button is both the QObject parent and the watched widget, so the machine lives exactly as
// long as the button.
QtMaterialFlatButtonStateMachine::QtMaterialFlatButtonStateMachine(QtMaterialFlatButton* parent)
    : QStateMachine(parent)
    , m_button(parent)
    , m_topLevelState(new QState(QState::ParallelStates))
    , m_configState(new QState(m_topLevelState))
    , m_checkableState(new QState(m_topLevelState))
    , m_checkedState(new QState(m_checkableState))
    , m_uncheckedState(new QState(m_checkableState))
    , m_neutralState(new QState(m_configState))
    , m_neutralFocusedState(new QState(m_configState))
    , m_hoveredState(new QState(m_configState))
    , m_hoveredFocusedState(new QState(m_configState))
    , m_pressedState(new QState(m_configState))
    , m_haloAnimation(new QSequentialAnimationGroup(this))
    , m_checkedOverlayProgress(parent->isChecked() ? 1 : 0)
{
    // Lets eventFilter() see a mouse-caused FocusIn before the state machine's own event
    // transitions do.
    m_button->installEventFilter(this);

    m_configState->setInitialState(m_neutralState);
    addState(m_topLevelState);
    setInitialState(m_topLevelState);

    // Matches the checkable region's starting state to the button's current check state, just as
    // the progress value above does.
    m_checkableState->setInitialState(parent->isChecked() ? m_checkedState : m_uncheckedState);

    // Only the hovered state can enter pressed, and only when eventFilter() posts this event type.
    auto* pressed = new QtMaterialStateTransition(FlatButtonPressedTransition);
    pressed->setTargetState(m_pressedState);
    m_hoveredState->addTransition(pressed);

    addEventTransition(m_button, QEvent::FocusIn, m_neutralState, m_neutralFocusedState);
    addEventTransition(m_button, QEvent::FocusOut, m_neutralFocusedState, m_neutralState);
    addEventTransition(m_button, QEvent::Enter, m_neutralState, m_hoveredState);
    addEventTransition(m_button, QEvent::Leave, m_hoveredState, m_neutralState);
    addEventTransition(m_button, QEvent::Enter, m_neutralFocusedState, m_hoveredFocusedState);
    addEventTransition(m_button, QEvent::Leave, m_hoveredFocusedState, m_neutralFocusedState);
    addEventTransition(m_button, QEvent::FocusIn, m_hoveredState, m_hoveredFocusedState);
    addEventTransition(m_button, QEvent::FocusOut, m_hoveredFocusedState, m_hoveredState);
    // Leaving while pressed keeps the focus the click gave, so the halo returns; losing focus
    // while still under the mouse goes back to hovered.
    addEventTransition(m_button, QEvent::Leave, m_pressedState, m_neutralFocusedState);
    addEventTransition(m_button, QEvent::FocusOut, m_pressedState, m_hoveredState);

    // Check transitions animate only the checked overlay, over 200 ms, toward the value
    // setupProperties() assigns to the target state.
    auto addCheckTransition = [this](QtMaterialStateTransitionType type, QState* from, QState* to) {
        auto* transition = new QtMaterialStateTransition(type);
        transition->setTargetState(to);
        auto* animation = new QPropertyAnimation(this, "checkedOverlayProgress", this);
        animation->setDuration(200);
        transition->addAnimation(animation);
        from->addTransition(transition);
    };
    addCheckTransition(FlatButtonCheckedTransition, m_uncheckedState, m_checkedState);
    addCheckTransition(FlatButtonUncheckedTransition, m_checkedState, m_uncheckedState);

    // Halo sizes are the same for every base opacity, so they are set once here; pressed grows the
    // halo to 4.0 as it fades out.
    m_neutralState->assignProperty(this, "haloSize", 0.0);
    m_neutralFocusedState->assignProperty(this, "haloSize", 0.7);
    m_hoveredState->assignProperty(this, "haloSize", 0.0);
    m_hoveredFocusedState->assignProperty(this, "haloSize", 0.7);
    m_pressedState->assignProperty(this, "haloSize", 4.0);

    // Builds one half of the pulse: an 840 ms ease-in-out swing of the halo scale between two
    // factors.
    auto addPulse = [this](qreal from, qreal to) {
        auto* animation = new QPropertyAnimation(this, "haloScaleFactor", this);
        animation->setStartValue(from);
        animation->setEndValue(to);
        animation->setDuration(840);
        animation->setEasingCurve(QEasingCurve::InOutSine);
        m_haloAnimation->addAnimation(animation);
    };
    addPulse(0.56, 0.63);
    addPulse(0.63, 0.56);
    // The two halves play in sequence and a loop count of -1 repeats them until
    // setHaloPulseRunning(false) stops them.
    m_haloAnimation->setLoopCount(-1);
}

QtMaterialFlatButtonStateMachine::~QtMaterialFlatButtonStateMachine() = default;

void QtMaterialFlatButtonStateMachine::setOverlayOpacity(qreal opacity)
{
    m_overlayOpacity = opacity;
    m_button->update();
}

void QtMaterialFlatButtonStateMachine::setCheckedOverlayProgress(qreal progress)
{
    m_checkedOverlayProgress = progress;
    m_button->update();
}

void QtMaterialFlatButtonStateMachine::setHaloOpacity(qreal opacity)
{
    m_haloOpacity = opacity;
    m_button->update();
}

void QtMaterialFlatButtonStateMachine::setHaloSize(qreal size)
{
    m_haloSize = size;
    m_button->update();
}

void QtMaterialFlatButtonStateMachine::setHaloScaleFactor(qreal factor)
{
    m_haloScaleFactor = factor;
    m_button->update();
}

void QtMaterialFlatButtonStateMachine::setHaloPulseRunning(bool running)
{
    if (running)
        m_haloAnimation->start();
    else
        m_haloAnimation->stop();
}

// Must run again after the button's base opacity changes, because the states keep the value they
// were given. For example, with base 0.3, hovering shows the overlay at 0.3 and a focused neutral
// button shows the halo at 0.3.
void QtMaterialFlatButtonStateMachine::setupProperties()
{
    const qreal base = m_button->baseOpacity();

    m_neutralState->assignProperty(this, "overlayOpacity", 0.0);
    m_neutralState->assignProperty(this, "haloOpacity", 0.0);
    m_neutralFocusedState->assignProperty(this, "overlayOpacity", 0.0);
    m_neutralFocusedState->assignProperty(this, "haloOpacity", base);
    m_hoveredState->assignProperty(this, "overlayOpacity", base);
    m_hoveredState->assignProperty(this, "haloOpacity", 0.0);
    m_hoveredFocusedState->assignProperty(this, "overlayOpacity", base);
    m_hoveredFocusedState->assignProperty(this, "haloOpacity", base);
    m_pressedState->assignProperty(this, "overlayOpacity", base);
    m_pressedState->assignProperty(this, "haloOpacity", 0.0);
    m_checkedState->assignProperty(this, "checkedOverlayProgress", 1.0);
    m_uncheckedState->assignProperty(this, "checkedOverlayProgress", 0.0);

    m_button->update();
}

void QtMaterialFlatButtonStateMachine::updateCheckedStatus()
{
    const bool checked = m_button->isChecked();
    // Posts at most one event for each real change; a repeated call with the same state does
    // nothing.
    if (m_wasChecked == checked)
        return;
    m_wasChecked = checked;
    postEvent(new QtMaterialStateTransitionEvent(checked ? FlatButtonCheckedTransition
                                                         : FlatButtonUncheckedTransition));
}

bool QtMaterialFlatButtonStateMachine::eventFilter(QObject* watched, QEvent* event)
{
    // Only FocusIn with a mouse focus reason is taken over; keyboard and other focus changes still
    // reach the normal FocusIn transitions.
    if (watched == m_button && event->type() == QEvent::FocusIn
        && static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) {
        postEvent(new QtMaterialStateTransitionEvent(FlatButtonPressedTransition));
        // Returning true stops the event here, so neither the button nor the FocusIn transitions
        // see this focus gain.
        return true;
    }
    return QStateMachine::eventFilter(watched, event);
}

void QtMaterialFlatButtonStateMachine::addEventTransition(QObject* object, QEvent::Type type,
                                                          QState* from, QState* to)
{
    auto* transition = new QEventTransition(object, type);
    transition->setTargetState(to);

    // Each hover or focus transition animates all three halo and overlay properties with OutCubic
    // easing, toward the values assigned to the target state.
    auto animate = [this, transition](const char* property, int duration) {
        auto* animation = new QPropertyAnimation(this, property, this);
        animation->setDuration(duration);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        transition->addAnimation(animation);
    };
    animate("overlayOpacity", 150);
    animate("haloOpacity", 170);
    animate("haloSize", 350);

    from->addTransition(transition);
}
