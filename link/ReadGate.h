#pragma once

#include "RepeatedLineFilter.h"

#include <QDebug>

#include <functional>
#include <utility>

// What lets a link hold back reading while whoever takes its bytes is behind.
// The owner sets the gate before the link starts; while the gate is shut the
// link leaves what arrives in its bounded read buffer, so a peer that sends
// faster than the program can digest is held back by the transport itself
// (TCP flow control, the serial driver's buffer) instead of growing the
// program without end. The owner invokes the link's slot ResumeReading()
// once the backlog has shrunk.
class ReadGate
{
public:
    using Open = std::function<bool()>;

    // Called before the link moves to its thread; never while it reads.
    void SetReadGate(Open open) { open_ = std::move(open); }

    // Bytes the link's read buffer holds at most, and one read's size.
    static constexpr qint64 kReadBufferBytes = 256 * 1024;
    static constexpr qint64 kReadPieceBytes = 16 * 1024;

protected:
    virtual ~ReadGate() = default;

    // Whether the next piece may be read; notes the first refusal of a run.
    bool MayRead(const char* linkName)
    {
        const bool open = !open_ || open_();
        if (!open && !held_) {
            // A flood holds the link back again and again; say so sparingly.
            if (const qint64 times = heldLog_.Pass(QString()))
                qDebug() << linkName << "reading held back: the decoded frames wait to be handled" << times;
        }
        held_ = !open;
        return open;
    }

private:
    Open open_;
    bool held_ = false;
    RepeatedLineFilter heldLog_;
};
