#pragma once

#include "AudioController.h"

// The RX55 speaker payload (index 2). Every file moves by YModem inside KOLP
// frames on the one TCP link: 0xF1 [01] firmware and [00] music upwards,
// 0xF3 [00] log archive and [02] media list downwards. Each song, whatever
// its format, becomes a 16 kHz WAV, goes through the payload's dynamics pass
// and is sent as MP3; the temporary folder is emptied before each batch;
// neither a batch nor a song looks at the link, and the batch ends without
// delay. A song is deleted by 0x23 with its row counted from 1 and answered
// with exactly [status, that number]. A stop ends the page at once and keeps
// the pending request; the log fetch and the online upgrade need the link.
// A firmware that cannot take its name in pctmp is told by debug lines only.
class RX55 : public AudioController
{
    Q_OBJECT
public:
    explicit RX55(QObject* parent = nullptr);

    static const ControllerProfile& Profile();

protected:
    QByteArray DeleteRequest(uint8_t index) override;
    bool ReadDeleteAnswer(const T_kolpCmd& frame, DeleteAnswer* answer) const override;
};
