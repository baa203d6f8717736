#include "NK80.h"

const ControllerProfile& NK80::Profile()
{
    // The reference of the transfer-mode models: every switch at its default.
    static const ControllerProfile profile = ControllerProfile::ForModel(9);
    return profile;
}

NK80::NK80(QObject* parent)
    : NetworkController(Profile(), parent)
{
}
