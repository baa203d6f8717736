/*
 * Holds the flat button's settings and its helper objects behind the d-pointer; init() sets up the
 * button, and derived buttons add their own fields by subclassing.
 */
#pragma once

#include "QtMaterialTheme.h"

#include <QColor>
#include <QtGlobal>

class QtMaterialFlatButton;
class QtMaterialRippleOverlay;
class QtMaterialFlatButtonStateMachine;

// Private data of the flat button; derived buttons extend it.
class QtMaterialFlatButtonPrivate
{
    Q_DISABLE_COPY(QtMaterialFlatButtonPrivate)
    Q_DECLARE_PUBLIC(QtMaterialFlatButton)

public:
    explicit QtMaterialFlatButtonPrivate(QtMaterialFlatButton* q);
    // Virtual so that a derived private class is destroyed whole through the button's base
    // pointer.
    virtual ~QtMaterialFlatButtonPrivate();

    void init();

    // The button that owns this data.
    QtMaterialFlatButton* const q_ptr;
    QtMaterialRippleOverlay* rippleOverlay = nullptr;
    QtMaterialFlatButtonStateMachine* stateMachine = nullptr;
    Material::Role role = Material::Primary;
    Material::RippleStyle rippleStyle = Material::NoRipple;
    Material::ButtonIconPlacement iconPlacement = Material::LeftIcon;
    Material::OverlayStyle overlayStyle = Material::TintedOverlay;
    Qt::BGMode bgMode = Qt::TransparentMode;
    Qt::Alignment textAlignment = Qt::AlignHCenter;
    QColor backgroundColor;
    QColor foregroundColor;
    QColor overlayColor;
    // Foreground colour used while the button is disabled.
    QColor disabledColor;
    QColor disabledBackgroundColor;
    // Used as the ripple radius only while useFixedRippleRadius is true.
    qreal fixedRippleRadius = 64;
    qreal cornerRadius = 9;
    // The opacity the state machine gives the hover overlay and the focus halo.
    qreal baseOpacity = 0.3;
    qreal fontSize = 12;
    bool useThemeColors = false;
    bool useFixedRippleRadius = false;
    bool haloVisible = false;
};
