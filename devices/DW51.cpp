/*
 * Builds the DW51 profile once, on first use, and passes it to NetworkController.
 */
#include "DW51.h"

const ControllerProfile& DW51::Profile()
{
    static const ControllerProfile profile = ControllerProfile::ForDw51Family(8);
    return profile;
}

DW51::DW51(QObject* parent)
    : NetworkController(Profile(), parent)
{
}
