#pragma once

#include "AudioController.h"

// The RX40 speaker payload (index 4) and its family: every file moves by HTTP
// served by the device after a 0xF7 handshake; music goes unchanged, checked
// against the free memory; the log fetch and the online download look at no
// link; a stop keeps the pending request and ends the page 300 ms later; an
// accepted identity also forgets the last transfer's paths; a firmware must
// be smaller than the free memory the device reported.
class RX40 : public AudioController
{
    Q_OBJECT
public:
    explicit RX40(QObject* parent = nullptr);

    static const ControllerProfile& Profile();

protected:
    // The family's members: RX40's behaviour with their own profile.
    RX40(const ControllerProfile& profile, QObject* parent);
};

// RX40-K30 (index 20): an RX40 whose online download also shows the
// transmitting hint once the download starts.
class RX40K30 : public RX40
{
    Q_OBJECT
public:
    explicit RX40K30(QObject* parent = nullptr);
    static const ControllerProfile& Profile();
};

// RX40-K4 (index 18): as RX40-K30; the registry keeps it out of detection.
class RX40K4 : public RX40
{
    Q_OBJECT
public:
    explicit RX40K4(QObject* parent = nullptr);
    static const ControllerProfile& Profile();
};
