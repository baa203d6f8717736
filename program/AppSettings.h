#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QVariant>

#include <functional>

// Access to config.ini (INI format, in the working directory).
// Every call opens its own QSettings, so it is safe from any thread. The
// file is kept readable by its owner only (it can hold root passwords).
//
// Secrets that devices rely on (encryption pass phrase and salt, the TZ210
// pre-decryption secret and Wi-Fi key, the debug terminal's passwords) live
// here as settings whose defaults are the values the devices expect. They are
// never logged, shown or passed on a command line.
namespace AppSettings {

QString ConfigPath();
QVariant Value(const QString& key, const QVariant& defaultValue = QVariant());
void SetValue(const QString& key, const QVariant& value);
void Remove(const QString& key);

// Why config.ini could not be written.
enum class WriteProblem {
    ReadOnly,     // the file or the folder it is written in is read-only (the system says so)
    LockInTheWay, // path is QSettings' lock beside it, which is no regular file (a folder, a fifo)
    Failed,       // anything else (a full disk, say)
};
struct WriteFailure
{
    QString path; // absolute
    WriteProblem problem = WriteProblem::Failed;
};

// Hears that config.ini could not be written: called once after it is set,
// from the thread of the first write that failed. A failure found while no
// handler was set is handed to the next handler set, from its setter's
// thread, as long as the working directory (where config.ini lives) is the
// same. Setting a handler (or none) starts the count anew. A write is judged
// by what the file holds after it, read afresh.
using WriteFailureHandler = std::function<void(const WriteFailure& failure)>;
void SetWriteFailureHandler(WriteFailureHandler handler);

// Why config.ini is not read.
enum class ReadProblem {
    Unreadable,     // it holds what cannot be read as settings (random bytes, say)
    Folder,         // it is a folder
    NotRegularFile, // it is a fifo, a device or a socket
};
struct ReadFailure
{
    QString path; // absolute
    ReadProblem problem = ReadProblem::Unreadable;
    // Unreadable only: the copy kept of it beside it ("config.ini.unreadable",
    // or with a number after it when such a copy of other bytes exists); null
    // when no copy could be made.
    QString copy;
};

// Hears that config.ini cannot be read: called once after it is set, from the
// thread of the call that found it. As with writes, the first failure found
// while no handler was set goes to the next handler set: the start reads the
// file before there is a window to tell it.
//
// What could not be read takes its default. A file that cannot be read is
// written anew only once its copy is kept; without one, a write fails as if
// the file were not writable. A config.ini that is no regular file (checked
// before anything opens it, so that a fifo never blocks) is neither read nor
// written: every setting takes its default, and changes are not saved. A
// symbolic link is followed.
using ReadFailureHandler = std::function<void(const ReadFailure& failure)>;
void SetReadFailureHandler(ReadFailureHandler handler);

// A window size kept under two keys: a value that is not a positive whole
// number gives that side's default. The window fits it to the screen.
QSize StoredWindowSize(const QString& widthKey, const QString& heightKey, const QSize& defaults);

QByteArray EncryptionPassPhrase();   // key "encrypt_passphrase"
QByteArray EncryptionSalt();         // key "encrypt_salt" (8 bytes)
QByteArray Tz210PreDecryptPassPhrase(); // key "tz210_predecrypt_passphrase"
QString Tz210WifiKey();              // key "tz210_wifi_key"
// The root password of a model's debug terminal (model: its display name),
// key "debug_password_<model>"; empty when neither set nor known.
QString DebugTerminalPassword(const QString& model);
// The terminal emulator the debug terminal opens in, key "terminal_program"
// (a path or a name on PATH; default "x-terminal-emulator").
QString TerminalProgram();

// Maker's servers. Unset means "not configured": the workflows then name
// the key to set instead of probing the network.
QString FirmwareServerHost();        // key "firmware_server_host"
QString LogServiceBaseUrl(bool testInstance); // keys "log_service_url" / "log_service_test_url"
QString FirmwareServerHostKey();     // "firmware_server_host"
QString LogServiceKey(bool testInstance); // the key LogServiceBaseUrl reads
// The maker's website (scheme and host, "https://www.example.com"), under
// which the download page lives.
QString WebsiteUrl();                // key "website_url"

// The audio converter. Unset means "look beside the program, then on PATH".
QString FfmpegPath();                // key "ffmpeg_path"

} // namespace AppSettings
