#pragma once

#include <QByteArray>
#include <QtGlobal>

// Chooses the event loop of the program's worker threads (the links, the
// decoders, the transfers): Qt's own poll loop instead of glib's. A link
// thread wakes once for every YModem block or device answer, and there glib
// costs about three extra system calls per turn (its wake-up eventfd, written
// whenever a socket notifier is switched on or off). The main thread keeps
// glib, which the desktop's platform theme needs (its native file dialogs run
// their own glib loop inside ours).
//
// Call once, first thing in main, before any QThread starts: Qt reads the
// choice as each thread starts. The user's own QT_NO_GLIB or
// QT_NO_THREADED_GLIB is left as it is. Programs started from ours inherit the
// setting, which changes nothing but the loop of their own worker threads.
// Header only, so that every process of the program (the tools and the test
// programs too) can make the same choice without linking anything.
inline void ChooseEventDispatchers()
{
    if (qEnvironmentVariableIsSet("QT_NO_GLIB") || qEnvironmentVariableIsSet("QT_NO_THREADED_GLIB"))
        return;
    qputenv("QT_NO_THREADED_GLIB", QByteArray("1"));
}
