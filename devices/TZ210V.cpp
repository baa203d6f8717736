/*
 * Builds the TZ210V profile once with its own audio step, and on every general-information reply
 * that parses, applies it and then signals whether the device is the Dji variant.
 */
#include "TZ210V.h"

#include "AudioProcess.h"

const ControllerProfile& TZ210V::Profile()
{
    static const ControllerProfile profile = [] {
        ControllerProfile p = ControllerProfile::ForRx40Family(13);
        p.musicSteps = {{&AudioProcess::TZ210VAlgo, 46, "算法处理错误"}};
        p.encryptFailedDebug = "固件加密失败！";
        return p;
    }();
    return profile;
}

TZ210V::TZ210V(QObject* parent)
    : RX40(Profile(), parent)
{
}

bool TZ210V::IsDjiVariant(const T_OvuGeneralStruct& general)
{
    // A non-empty description decides alone; only an empty one falls back to the two version
    // strings.
    if (!general.description.isEmpty())
        return general.description == QLatin1String("Dji");
    return general.software_version == QLatin1String("01.00.01.01")
        || general.software_version == QLatin1String("01.00.01.02");
}

void TZ210V::HandleGeneral(const T_kolpCmd& frame)
{
    T_OvuGeneralStruct fresh;
    if (!fresh.FromProtoBuf(frame.data, frame.len))
        return;
    ApplyGeneral(fresh);
    emit IsDji(IsDjiVariant(fresh));
}
