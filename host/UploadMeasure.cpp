#include "UploadMeasure.h"

#include <algorithm>

bool UploadMeasure::Handed(qint64 sent, qint64 total)
{
    if (total < 0 || sent < 0)
        return false;
    if (total_ < 0) {
        // 0 of 0 ends a request whose length was never reported.
        if (total == 0)
            return false;
        total_ = total;
    }
    if (total != total_)
        return false;
    reported_ = true;
    handed_ = std::max(handed_, std::min(sent, total));
    return true;
}

bool UploadMeasure::Saw(const TcpSendMeter::Reading& reading)
{
    if (!reading.known)
        return false;
    const bool more = !reading_.known || reading.acked > reading_.acked;
    reading_ = reading;
    carried_ = std::max(carried_, reading.acked + reading.unacked);
    return more;
}

qint64 UploadMeasure::Taken() const
{
    if (total_ < 0)
        return 0;
    if (!reading_.known)
        return handed_;
    const quint64 body = quint64(total_);
    const quint64 headers = carried_ > body ? carried_ - body : 0;
    const quint64 taken = reading_.acked > headers ? reading_.acked - headers : 0;
    return qint64(std::min(taken, body));
}

bool UploadMeasure::AllTaken() const
{
    if (!BodyOut())
        return false;
    if (answered_ || !reading_.known)
        return true;
    // The library's last bytes may still wait in its own buffer, out of the
    // kernel's sight: the connection must have carried the headers and the
    // body, not the body's length alone.
    return reading_.unacked == 0 && carried_ > quint64(total_);
}

int UploadMeasure::Percent() const
{
    if (total_ < 0)
        return -1;
    if (AllTaken())
        return 100;
    // An empty body has no share to tell before it is through.
    if (total_ == 0)
        return -1;
    const double percent = Taken() / (total_ / 100.0);
    return std::clamp(static_cast<int>(percent), 0, 99);
}
