/*
 * Builds the QJ70 serial KOLP controller for index 17, with every serial switch logged, and checks
 * its probe's answer.
 */
#include "QJ70.h"

namespace {

constexpr int kIndex = 17;

ControllerProfile MakeProfile()
{
    ControllerProfile p = ControllerProfile::ForSerialKolpModel(kIndex);
    p.logsEverySerialSwitch = true;
    return p;
}

} // namespace

const ControllerProfile& QJ70::Profile()
{
    static const ControllerProfile profile = MakeProfile();
    return profile;
}

QJ70::QJ70(QObject* parent)
    : SerialKolpController(Profile(), parent)
{
}

// Passes index 17 to IdentityProbeAnswer for the check.
int QJ70::CheckHandshake(const T_kolpCmd& message, bool* ok)
{
    return IdentityProbeAnswer(kIndex, message, ok);
}
