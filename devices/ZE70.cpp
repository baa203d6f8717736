/*
 * Builds the ZE70 profile from the serial KOLP defaults and checks detection handshakes with the
 * shared identity probe.
 */
#include "ZE70.h"

namespace {

// Used by both the profile and the handshake check, so both name the same model.
constexpr int kIndex = 14;

ControllerProfile MakeProfile()
{
    ControllerProfile p = ControllerProfile::ForSerialKolpModel(kIndex);
    p.closePortAfterHandOverMs = 1500;
    return p;
}

} // namespace

const ControllerProfile& ZE70::Profile()
{
    static const ControllerProfile profile = MakeProfile();
    return profile;
}

ZE70::ZE70(QObject* parent)
    : SerialKolpController(Profile(), parent)
{
}

int ZE70::CheckHandshake(const T_kolpCmd& message, bool* ok)
{
    return IdentityProbeAnswer(kIndex, message, ok);
}
