#pragma once

#include <QObject>

#include <functional>

// Runs `call` in the thread of `context`, an object that may live in another
// thread, and returns once it has run; results come back through what the
// call captures by reference. In the caller's own thread the call is direct;
// in another thread it is a blocking queued call, which needs that thread's
// event loop. When the context's thread is not running, or the context is
// null, nothing is called (a blocking call would never return) and false
// comes back; otherwise true.
//
//     bool accepted = false;
//     InvokeAndWait(controller, [&] { accepted = controller->AcceptsFirmwareName(name); });
bool InvokeAndWait(QObject* context, const std::function<void()>& call);
