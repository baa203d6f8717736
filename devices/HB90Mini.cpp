/*
 * Builds the HB90Mini NetworkController from one shared KOLP-YModem profile for index 6.
 */
#include "HB90Mini.h"

const ControllerProfile& HB90Mini::Profile()
{
    static const ControllerProfile profile = ControllerProfile::ForKolpYModemModel(6);
    return profile;
}

HB90Mini::HB90Mini(QObject* parent)
    : NetworkController(Profile(), parent)
{
}
