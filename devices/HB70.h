#pragma once

#include "NetworkController.h"

// The HB70 payload (index 5): files move by YModem inside KOLP frames in
// transport mode 1, and by the program's own HTTP server in mode 3 (the
// device pulls its firmware from it and pushes its log archive to it). The
// mode comes from the device's 0xF8 answer and goes back to 1 at each
// connect. The log waits 3000 ms for the device by YModem, 10000 ms by our
// server; a stop keeps the request pending; the device's refusal of a
// YModem log is shown as it is.
class HB70 : public NetworkController, public TransportModeCalls
{
    Q_OBJECT
public:
    explicit HB70(QObject* parent = nullptr);

    static const ControllerProfile& Profile();

public slots:
    void GetTransportMode() override { RequestTransportMode(); }
};
