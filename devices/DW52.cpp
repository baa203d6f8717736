/*
 * Derives the DW52 profile from the DW51 family's index-10 defaults, adding one flag.
 */
#include "DW52.h"

namespace {

ControllerProfile MakeProfile()
{
    ControllerProfile p = ControllerProfile::ForDw51Family(10);
    p.ymodemInitFailSnack = true;
    return p;
}

} // namespace

const ControllerProfile& DW52::Profile()
{
    // Built on the first call, then shared.
    static const ControllerProfile profile = MakeProfile();
    return profile;
}

DW52::DW52(QObject* parent)
    : NetworkController(Profile(), parent)
{
}
