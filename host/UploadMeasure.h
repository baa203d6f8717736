#pragma once

#include "TcpSendMeter.h"

#include <QtGlobal>

// How much of an upload's body the peer has taken. The HTTP library reports
// the bytes it handed to the connection; on a slow link the kernel's buffers
// then hold up to megabytes of them, which the device takes over minutes.
// Where the connection's acknowledgements are known (TcpSendMeter), taken is
// what the peer acknowledged of the body; elsewhere it is what was handed
// over, as the library counts it.
//
// The acknowledgements count the request's headers too, and how long those
// were is not told. Once the connection has carried more than the body, the
// excess can only be headers: the headers are taken as at least that long
// (exactly that long once the whole request is in the kernel), so a body's
// share is never overstated by more than the headers still missing from
// that bound, and the whole body counts as taken only when the library has
// handed all of it over and the kernel holds none of it unacknowledged.
class UploadMeasure
{
public:
    // bodySize: the body's length when the caller knows it, else -1 (taken
    // from the library's first report then).
    explicit UploadMeasure(qint64 bodySize = -1) : total_(bodySize) {}

    // A report of the library: sent of total body bytes handed over.
    // Returns false for one that is not about this body (another total, or
    // the 0 of 0 with which the library ends a request it never reported
    // on) and leaves the measure unchanged then.
    bool Handed(qint64 sent, qint64 total);

    // A look at the connection. Returns true when the peer took more of the
    // request than at the last look. Readings that do not know change
    // nothing: the last known one stays.
    bool Saw(const TcpSendMeter::Reading& reading);

    // The peer answered with success: it read the body to its end, whatever
    // the last look at the connection said.
    void Answered() { answered_ = true; }

    // The body's length; -1 while unknown.
    qint64 Total() const { return total_; }
    // The library has handed the whole body over.
    bool BodyOut() const { return total_ >= 0 && handed_ >= total_ && reported_; }
    // Body bytes the peer has taken, at most the body's length.
    qint64 Taken() const;
    // The peer has the whole body.
    bool AllTaken() const;
    // Whole percent of the body taken, truncated: 100 only once AllTaken();
    // -1 while the body's length is unknown, and for an empty body until
    // then.
    int Percent() const;

private:
    qint64 total_;
    qint64 handed_ = 0;
    bool reported_ = false;
    bool answered_ = false;
    TcpSendMeter::Reading reading_; // the last one that knew
    quint64 carried_ = 0;           // the most the connection carried so far
};
