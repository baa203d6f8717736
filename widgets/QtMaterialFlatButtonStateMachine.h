#pragma once

#include <QEvent>
#include <QStateMachine>

class QtMaterialFlatButton;
class QSequentialAnimationGroup;

// Animates a flat button's overlay, focus halo and checked overlay.
//
//   configuration region:  neutral <-> hovered, each with a focused variant;
//                          hovered --(mouse gives focus)--> pressed
//                          pressed --Leave--> neutral focused, --FocusOut--> hovered
//   checkable region:      unchecked <-> checked
//
// A FocusIn that the mouse caused is consumed here and turned into the
// "pressed" step, so a click on a hovered button shows the press overlay
// rather than the focus halo.
class QtMaterialFlatButtonStateMachine : public QStateMachine
{
    Q_OBJECT

    Q_PROPERTY(qreal overlayOpacity WRITE setOverlayOpacity READ overlayOpacity)
    Q_PROPERTY(qreal checkedOverlayProgress WRITE setCheckedOverlayProgress READ checkedOverlayProgress)
    Q_PROPERTY(qreal haloOpacity WRITE setHaloOpacity READ haloOpacity)
    Q_PROPERTY(qreal haloSize WRITE setHaloSize READ haloSize)
    Q_PROPERTY(qreal haloScaleFactor WRITE setHaloScaleFactor READ haloScaleFactor)

public:
    explicit QtMaterialFlatButtonStateMachine(QtMaterialFlatButton* parent);
    ~QtMaterialFlatButtonStateMachine() override;

    void setOverlayOpacity(qreal opacity);
    qreal overlayOpacity() const { return m_overlayOpacity; }
    void setCheckedOverlayProgress(qreal progress);
    qreal checkedOverlayProgress() const { return m_checkedOverlayProgress; }
    void setHaloOpacity(qreal opacity);
    qreal haloOpacity() const { return m_haloOpacity; }
    void setHaloSize(qreal size);
    qreal haloSize() const { return m_haloSize; }
    void setHaloScaleFactor(qreal factor);
    qreal haloScaleFactor() const { return m_haloScaleFactor; }

    // The pulse only runs while the halo is shown: a looping animation keeps
    // Qt's animation timer ticking and the GUI thread from ever idling.
    void setHaloPulseRunning(bool running);
    // Reassigns the per-state values from the button's base opacity.
    void setupProperties();
    void updateCheckedStatus();

    QState* neutralState() const { return m_neutralState; }
    QState* neutralFocusedState() const { return m_neutralFocusedState; }
    QState* hoveredState() const { return m_hoveredState; }
    QState* hoveredFocusedState() const { return m_hoveredFocusedState; }
    QState* pressedState() const { return m_pressedState; }
    QState* checkedState() const { return m_checkedState; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addEventTransition(QObject* object, QEvent::Type type, QState* from, QState* to);

    QtMaterialFlatButton* const m_button;
    QState* const m_topLevelState;
    QState* const m_configState;
    QState* const m_checkableState;
    QState* const m_checkedState;
    QState* const m_uncheckedState;
    QState* const m_neutralState;
    QState* const m_neutralFocusedState;
    QState* const m_hoveredState;
    QState* const m_hoveredFocusedState;
    QState* const m_pressedState;
    QSequentialAnimationGroup* const m_haloAnimation;
    qreal m_overlayOpacity = 0;
    qreal m_checkedOverlayProgress = 0;
    qreal m_haloOpacity = 0;
    qreal m_haloSize = 0.8;
    qreal m_haloScaleFactor = 1;
    bool m_wasChecked = false;
};
