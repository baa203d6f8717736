#pragma once

#include <QHostAddress>
#include <QSet>
#include <QString>
#include <QtGlobal>

// How much of what this process sent on one TCP connection the peer has
// taken, as the kernel counts it: the bytes the peer acknowledged, and those
// still waiting for its acknowledgement. An HTTP library reports upload
// progress only as it hands bytes to the socket, which on a slow link
// happens in steps of the socket buffers' size; the acknowledgements move
// with every piece the peer reads, and stop when it stops reading.
//
// The connection is one the process opens after Arm() to the given port
// (and address, when the host is an address), found among the process's
// open sockets. Linux only; elsewhere, and until the connection is found,
// a reading is not known.
class TcpSendMeter
{
public:
    TcpSendMeter() = default;
    TcpSendMeter(const TcpSendMeter&) = delete;
    TcpSendMeter& operator=(const TcpSendMeter&) = delete;

    // Notes the sockets open now; the connection to watch is a later one.
    // Call before the request goes out.
    void Arm(const QString& host, quint16 port);

    struct Reading
    {
        bool known = false;
        quint64 acked = 0;   // bytes the peer acknowledged, headers included
        quint64 unacked = 0; // bytes written and not acknowledged yet
    };
    // What the kernel says now; looks for the connection while it is not
    // found yet.
    Reading Read();

    // Makes the connection's close a reset: what the kernel still holds of
    // the request is dropped, and the peer learns at once that the request
    // is over, instead of reading on for as long as the buffers last and
    // then finding a plain end. For a request given up on; call before the
    // connection is closed. Returns false when the connection is not found.
    bool ResetOnClose();

private:
    // The connection's descriptor, looked for while not found; -1: none.
    int Find();

    bool armed_ = false;
    quint16 port_ = 0;
    QHostAddress address_; // null: any address
    QSet<quint64> before_;
    int fd_ = -1;
    quint64 inode_ = 0;
};
