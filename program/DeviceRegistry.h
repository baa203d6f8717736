#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <functional>

struct T_OvuGeneralStruct;
// The common base of the controllers (devices/core); the registry only
// holds pointers to it.
class DeviceController;

// Device index of every payload model. The index is the registry key, the
// page index of the main window and the value of the current device; 0 (no
// device) and 1 (processing page) are not devices. Scoped, so that the model
// words stay free for the controller classes of the same names.
enum class E_OVUDevice : int {
    RX55 = 2,
    TZ30 = 3,
    RX40 = 4,
    HB70 = 5,
    HB90Mini = 6,
    YQ6 = 7,
    DW51 = 8,
    NK80 = 9,
    DW52 = 10,
    TZ210 = 11,
    HB70V2 = 12,
    TZ210V = 13,
    ZE70 = 14,
    TZ230Pro = 15,
    OV300 = 16,
    QJ70 = 17,
    RX40K4 = 18,
    ZOR300 = 19,
    RX40K30 = 20,
};
Q_DECLARE_METATYPE(E_OVUDevice)

// Copies a controller's current general information into `out`. The
// controller side makes the copy consistent while its own thread replaces the
// record (its GeneralInfo() accessor); see GeneralReaderOf below.
using GeneralReader = std::function<void(T_OvuGeneralStruct& out)>;

// One registry entry, handed out as a copy. Copies share the controller.
struct DeviceRecord
{
    QString name = QStringLiteral(" ");
    bool enabled = false;       // takes part in detection
    bool music = false;         // accepts audio files
    bool logUpload = false;     // log-upload signals are wired
    bool firmwareCheck = false; // firmware file names must pass CheckFirmwarePattern
    bool memory = false;        // reports free memory
    DeviceController* device = nullptr; // the controller, null until wired
    GeneralReader general;      // its general information, empty until wired
    QString minFirmwareVersion; // lowest accepted firmware version, empty when none
};

// The nineteen payload models, from the model table. Keys, names, flags and
// minimum versions are fixed when the program starts (only ZOR300's `enabled`
// may be switched on while the main window is built); the controller fields
// are filled while the controllers are
// wired. Every accessor is safe from any thread, and no lookup ever adds a key.
class DeviceRegistry
{
public:
    DeviceRegistry();

    bool contains(int index) const;
    int size() const;
    QList<int> keys() const; // ascending: 2..20

    // The entry, or the default record (name " ", everything off) for an
    // index that is not a key.
    DeviceRecord value(int index) const;
    QString name(int index) const;
    bool isMusic(int index) const;
    DeviceController* device(int index) const;
    GeneralReader general(int index) const;

    // Writers for the main window's construction. They change existing
    // entries only and report false for an index that is not a key.
    bool attach(int index, DeviceController* device, GeneralReader general);
    bool setEnabled(int index, bool enabled);

private:
    mutable QReadWriteLock m_lock;
    QMap<int, DeviceRecord> m_records;
};

extern DeviceRegistry deviceRegistry;

// Operation names of the reply-timeout message, by TimeoutError type (1..4):
// the Chinese source texts of the translation context "QObject".
extern const QMap<int, QString> timeoutTypeNames;

// Display name of a model; " " for an index that is not a key.
QString GetDeviceName(int index);
bool ContainsDevice(int index);
bool IsMusicDevice(int index);
// The model's controller; null for an unknown index and before the wiring.
DeviceController* GetDeviceObject(int index);
// Copies the controller's current general information into *out. False, with
// *out untouched, for an unknown index, before the controller is wired and for
// a null `out`.
bool CopyDeviceGeneral(int index, T_OvuGeneralStruct* out);

// A reader over a controller's GeneralInfo() accessor, for attach(). The
// controller must outlive the registry entry (controllers live until exit).
template <class Controller>
GeneralReader GeneralReaderOf(const Controller* controller)
{
    return [controller](T_OvuGeneralStruct& out) { out = controller->GeneralInfo(); };
}
