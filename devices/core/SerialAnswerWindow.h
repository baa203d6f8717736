#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class MySerial;
class QTimer;

// How a payload on a USB serial port is taken over once serial detection has
// reported its port: TrySerialConnect opens the port (three attempts) and
// gives the device an answer window of 2500 ms to show itself; at its end
// the port is closed again unless the device answered, and the attempt's
// result goes out as Ended (the controller's SerialConnectCallback).
//
// It carries the two flags of the link: trying (the window runs) and
// connected (the device answered on the open port). The controller decides
// what an answer is (a KOLP identity, a MAVLink heartbeat) and reports it with
// DeviceAnswered; it reports the port's closing with PortLost.
//
// Made by the controller as its child, so it lives and runs in the
// controller's thread; the port lives in a worker thread of its own. The
// flags are read from any thread (the main window reads trying and clears
// it when it takes the device as the current one).
class SerialAnswerWindow : public QObject
{
    Q_OBJECT
public:
    static constexpr int kOpenAttempts = 3;
    // Pause after a failed open before the next attempt.
    static constexpr int kOpenRetryMs = 100;
    static constexpr int kWindowMs = 2500;

    // port: the controller's serial object, opened at baud; deviceIndex
    // names the debug lines (GetDeviceName).
    SerialAnswerWindow(MySerial* port, int baud, int deviceIndex, QObject* controller);

    // TrySerialConnect: refused (false, with a debug line, the port left
    // alone) while connected or while a window runs. Otherwise beforeOpen
    // runs (e.g. the port's bytes back to the frame decoder), the port is
    // opened in up to kOpenAttempts attempts and the window starts: true.
    // False when the port does not open. Blocks the controller's thread
    // while the port opens.
    bool Try(const QString& portName, const std::function<void()>& beforeOpen = nullptr);

    // The device answered on the open port: connected from now on. Returns
    // whether this answer is the first of an attempt (trying was set; it is
    // cleared). endWindowNow: the window ends at once with Ended(true); else
    // it runs its full length and then reports Ended(true).
    bool DeviceAnswered(bool endWindowNow = false);

    // The port reported itself closed: whether the device was connected
    // (then it no longer is). trying is left as it is.
    bool PortLost();

    // Whether the window's timer still runs (controller thread).
    bool WindowRunning() const;

    bool IsTrying() const { return trying_.load(); }
    bool IsConnected() const { return connected_.load(); }
    // Safe from any thread.
    void ClearTrying() { trying_ = false; }

    // Closes the port and returns once it is closed.
    void ClosePort();

signals:
    // End of an attempt: whether the device answered.
    void Ended(bool connected);

private:
    void WindowEnded();
    QString Name() const;

    MySerial* port_;
    const int baud_;
    const int deviceIndex_;
    QTimer* timer_;
    std::atomic<bool> trying_{false};
    std::atomic<bool> connected_{false};
};
