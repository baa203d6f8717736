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

// Hears that config.ini could not be written (the file or its folder is
// read-only, the disk is full): called once after it is set, from the thread
// of the first write that failed, with the file's absolute path. Setting a
// handler (or none) starts the count anew.
using WriteFailureHandler = std::function<void(const QString& path)>;
void SetWriteFailureHandler(WriteFailureHandler handler);

// Hears that config.ini holds what cannot be read as settings (random
// bytes, say): called once after it is set, from the thread of the call that
// found it, with the file's absolute path and that of the copy kept of it
// beside it ("config.ini.unreadable", or with a number after it when such a
// copy of other bytes exists; null when no copy could be made). What could
// not be read takes its default. The file is written anew only once its copy
// is kept; without one, a write fails as if the file were not writable.
using ReadFailureHandler = std::function<void(const QString& path, const QString& copy)>;
void SetReadFailureHandler(ReadFailureHandler handler);

// A window size kept under two keys, as the window is to take it: a value
// that is not a positive whole number gives that side's default, and a stored
// side never exceeds what the screen has room for (available, when valid), so
// a hand-edited or foreign config.ini never makes a window larger than the
// screen or shrinks it to nothing.
QSize StoredWindowSize(const QString& widthKey, const QString& heightKey, const QSize& defaults,
                       const QSize& available);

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
