#include "YQ6.h"

#include <QCoreApplication>
#include <cstring>

namespace {

// Shown when a log fetch is asked for, before anything else is looked at.
// Its translation lives in the context "QObject".
const char* const kPreparingLogHint = QT_TRANSLATE_NOOP("QObject", "正在准备日志，请耐心等待...");

ControllerProfile MakeProfile()
{
    ControllerProfile p = ControllerProfile::ForModel(7);
    p.timeouts.firmwareHttp = 20000;
    p.timeouts.logYModem = 30000;
    p.timeouts.logHttp = 10000;
    p.stopClearsPending = false;
    p.identityResetsHttpPair = false;
    p.ymodemInitFailSnack = true;
    p.ymodemSendPrintBar = false;
    return p;
}

} // namespace

const ControllerProfile& YQ6::Profile()
{
    static const ControllerProfile profile = MakeProfile();
    return profile;
}

YQ6::YQ6(QObject* parent)
    : NetworkController(Profile(), parent)
{
}

bool YQ6::IsYQ6Identity(const uint8_t* data, int len)
{
    // The decoder leaves the bytes past the payload at zero; reading them as
    // zero here as well keeps a short payload from passing on stale bytes.
    auto at = [data, len](int i) -> char { return i < len ? char(data[i]) : '\0'; };
    auto oneOf = [](char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; };
    return at(0) == 'K' && oneOf(at(1), "579") && oneOf(at(2), "057") && oneOf(at(3), "MT");
}

bool YQ6::AcceptsIdentity(const T_kolpCmd& frame, const QString&) const
{
    return IsYQ6Identity(frame.data, qMin<int>(frame.len, int(sizeof(frame.data))));
}

void YQ6::BeforeGetLog()
{
    emit SnakeMessage(QCoreApplication::translate("QObject", kPreparingLogHint));
}
