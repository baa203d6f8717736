/*
 * Each RX40-family model builds its profile once in a function-local static and hands it to RX40's
 * protected constructor, so the models differ only by profile; K30 and K4 also get the
 * online-download start hint.
 */
#include "RX40.h"

const ControllerProfile& RX40::Profile()
{
    static const ControllerProfile profile = ControllerProfile::ForRx40Family(4);
    return profile;
}

RX40::RX40(QObject* parent)
    : RX40(Profile(), parent)
{
}

RX40::RX40(const ControllerProfile& profile, QObject* parent)
    : AudioController(profile, parent)
{
}

namespace {

// Works on a copy, so the family profile it is given stays unchanged.
ControllerProfile WithStartHint(ControllerProfile p)
{
    p.onlineDownloadStartHint = true;
    return p;
}

} // namespace

const ControllerProfile& RX40K30::Profile()
{
    static const ControllerProfile profile = WithStartHint(ControllerProfile::ForRx40Family(20));
    return profile;
}

RX40K30::RX40K30(QObject* parent)
    : RX40(Profile(), parent)
{
}

const ControllerProfile& RX40K4::Profile()
{
    static const ControllerProfile profile = WithStartHint(ControllerProfile::ForRx40Family(18));
    return profile;
}

RX40K4::RX40K4(QObject* parent)
    : RX40(Profile(), parent)
{
}
