#pragma once

#include <QString>

// Keeps a debug line that repeats from flooding the log: a hostile or broken
// peer can make the same complaint millions of times a minute. The first
// occurrence of a line passes, then the 10th, 100th, 1000th... in a row, each
// with its count, so the log still tells how often it happened. A different
// line, or Reset(), starts the count anew. Not thread-safe: one per thread.
class RepeatedLineFilter
{
public:
    // The number of times the line came in a row when it is to be written,
    // 0 when it is to be left out.
    qint64 Pass(const QString& line)
    {
        if (line != last_ || count_ == 0) {
            last_ = line;
            count_ = 1;
            next_ = 10;
            return 1;
        }
        if (++count_ < next_)
            return 0;
        next_ = next_ > kMaxStep / 10 ? next_ + kMaxStep : next_ * 10;
        return count_;
    }

    void Reset() { count_ = 0; }

private:
    // Past this many repeats a line is written once per this many more.
    static constexpr qint64 kMaxStep = 1000000;

    QString last_;
    qint64 count_ = 0;
    qint64 next_ = 10;
};
