#pragma once

#include "RX40.h"

// The TZ210 speaker payload (index 11): an RX40 on a Wi-Fi network of its
// own (192.168.88.1, tried only while the PC holds an address there), whose
// firmware comes from the maker encrypted with a secret of the model's own:
// it is decrypted with that secret first and then encrypted for the device
// like any other. Each audio file is compressed to a mono 16 kHz MP3 and
// sent under the file's own name with ".mp3".
class TZ210 : public RX40
{
    Q_OBJECT
public:
    explicit TZ210(QObject* parent = nullptr);

    static const ControllerProfile& Profile();

protected:
    QString PrepareFirmwareContent(const QString& path) override;
};
