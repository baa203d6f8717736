#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

// TZ for the local-time conversions of this process, for the scope's
// lifetime; the previous TZ (or its absence) comes back afterwards.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const QByteArray& tz)
        : old_(qgetenv("TZ"))
        , had_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    QByteArray old_;
    bool had_;
};
