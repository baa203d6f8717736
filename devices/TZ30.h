#pragma once

#include "AudioController.h"

// The TZ30 speaker payload (index 3). The device reports its transport mode
// (0xF8) and every operation follows it: in mode 1 files move by YModem
// inside KOLP frames (0xF1 [01] firmware and [00] music upwards, 0xF3 [00]
// log archive downwards, the media list asked for by 0x30 [00] and then sent
// in 0xF4 frames); in mode 3 by HTTP served by the device after the 0xF7
// pairs (2,0) firmware, (2,1) music, (3,2) log, (3,3) media list. The mode
// goes back to 1 at each connect until the device says otherwise.
//
// Each song, whatever its format, becomes a 16 kHz WAV, goes through the
// payload's dynamics pass and is sent as MP3; the temporary folder is emptied
// before each batch, neither a batch nor a song looks at the link, and the
// batch ends without delay. A firmware must be smaller than the reported
// free memory. A stop forgets the pending request and ends the page at once.
class TZ30 : public AudioController, public TransportModeCalls
{
    Q_OBJECT
public:
    explicit TZ30(QObject* parent = nullptr);

    static const ControllerProfile& Profile();

public slots:
    void GetTransportMode() override { RequestTransportMode(); }
};
