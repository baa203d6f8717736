#pragma once

#include "RX40.h"

// The TZ210V speaker payload (index 13): an RX40 that converts each audio
// file to a mono 16 kHz MP3 before sending it under the file's own name with
// ".mp3", and tells from every general-information reply whether it is the
// aircraft maker's variant (IsDji), which decides whether the page offers the
// online upgrade.
class TZ210V : public RX40
{
    Q_OBJECT
public:
    explicit TZ210V(QObject* parent = nullptr);

    static const ControllerProfile& Profile();

    // Whether the device is the aircraft maker's variant: by its description
    // when it has one ("Dji" exactly), else by the software versions that
    // variant shipped with.
    static bool IsDjiVariant(const T_OvuGeneralStruct& general);

signals:
    // After every general-information reply that parses, and after the
    // upgrade verdict it may give.
    void IsDji(bool);

protected:
    void HandleGeneral(const T_kolpCmd& frame) override;
};
