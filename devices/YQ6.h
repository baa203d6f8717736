#pragma once

#include "NetworkController.h"

// The YQ6 payload (index 7). The NK80 flows with YQ6's own constants, and:
//  - the identity reply must begin with the four bytes K[579][057][MT];
//  - an accepted identity keeps the 0xF7 pair of the last HTTP request;
//  - a stop keeps the pending request, so its reply or its time-out still
//    comes (a log that was being prepared is still fetched);
//  - the transport mode is never set back at connect: the mode last
//    reported stays until the device reports another (resetsTransportMode
//    is off in its model table row);
//  - a log fetch begins with a hint in the snackbar, and the device's log
//    refusals are shown the other way round from NK80's.
class YQ6 : public NetworkController, public TransportModeCalls
{
    Q_OBJECT
public:
    explicit YQ6(QObject* parent = nullptr);

    static const ControllerProfile& Profile();

    // Whether an identity payload is a YQ6's: its first four bytes match
    // K[579][057][MT]; bytes past the payload count as 0.
    static bool IsYQ6Identity(const uint8_t* data, int len);

public slots:
    void GetTransportMode() override { RequestTransportMode(); }

protected:
    bool AcceptsIdentity(const T_kolpCmd& frame, const QString& text) const override;
    void BeforeGetLog() override;
};
