#pragma once

#include <QAbstractTransition>
#include <QEvent>

// Kinds of the kit's own state-transition event. The numbers are fixed so
// that every machine of the kit agrees on them.
enum QtMaterialStateTransitionType {
    FlatButtonPressedTransition = 5,
    FlatButtonCheckedTransition = 6,
    FlatButtonUncheckedTransition = 7,
};

// An event a state machine posts to itself to move on; it carries its kind.
struct QtMaterialStateTransitionEvent : public QEvent
{
    static constexpr QEvent::Type EventType = QEvent::Type(QEvent::User + 1);

    explicit QtMaterialStateTransitionEvent(QtMaterialStateTransitionType kind)
        : QEvent(EventType)
        , type(kind)
    {
    }

    QtMaterialStateTransitionType type;
};

// Fires on a state-transition event of one kind.
class QtMaterialStateTransition : public QAbstractTransition
{
    Q_OBJECT

public:
    explicit QtMaterialStateTransition(QtMaterialStateTransitionType type, QState* source = nullptr)
        : QAbstractTransition(source)
        , m_type(type)
    {
    }

protected:
    bool eventTest(QEvent* event) override
    {
        if (!event || event->type() != QtMaterialStateTransitionEvent::EventType)
            return false;
        return static_cast<QtMaterialStateTransitionEvent*>(event)->type == m_type;
    }
    void onTransition(QEvent*) override {}

private:
    QtMaterialStateTransitionType m_type;
};
