#pragma once

#include <QString>
#include <QtGlobal>

class QLabel;

// Host-side chores shared by the device controllers, the audio preparation
// and the main window. No state of their own; failures show only in the
// boolean results and the debug output.

// The shared scratch folder "pctmp": beside the executable when that place is
// writable, otherwise in the user's cache folder.
QString PctmpBasePath();
// This running instance's own scratch folder: "<PctmpBasePath()>/run-<id>",
// held by the lock file "run-<id>.lock" beside it for as long as the process
// lives, so that another instance (another user or session starting the same
// executable) never empties it. Removed when the program ends. Holds scratch
// files only. Safe from any thread.
QString PctmpPath();
// Puts the temporary folder elsewhere (tests, embedding): PctmpPath() is then
// that folder itself, unshared and unlocked. An empty path restores the
// default choice. Safe from any thread.
void SetPctmpPath(const QString& path);
// Puts the shared folder elsewhere (tests); an empty path restores the
// default choice. The instance takes a new folder inside it.
void SetPctmpBasePath(const QString& path);

void EnsurePctmpFolder();
// Removes the plain files and sub-folders directly inside this instance's
// folder (hidden entries stay); the folder itself stays. Symbolic links are
// removed, never followed.
void ClearPctmpFolder();
// At start-up: removes from the shared folder what no running instance holds
// (folders of instances that have ended, loose files of older runs); hidden
// entries stay. Nothing when SetPctmpPath chose the folder.
void ClearStalePctmpFolders();

// Connect guard: true when an interface that is up holds an address whose
// text begins with prefix ("169.254"). Answers for the system as it is: the
// addresses are read again whenever the system has reported a change of its
// links or addresses since the last call. Safe from any thread.
bool HasLocalAddressWithPrefix(const QString& prefix);

// Whether a TCP connection to host:port is made within timeoutMs. Nothing is
// sent; a made connection is dropped at once. Blocks the caller.
bool IsTcpReachable(const QString& host, quint16 port, int timeoutMs);

// Whether a HEAD request for url is answered within timeoutMs with a status
// below 400 (redirects are not followed). Runs a local event loop.
bool IsApiReachable(const QString& url, int timeoutMs);

// "0 byte", "1.50 KB", "1024.00 KB", "1.00 MB", "-2.00 KB": powers of 1024,
// two decimals from KB on.
QString FormatFileSize(qint64 size);

// Shows the file selected in the desktop's file manager; returns at once.
void ShowInExplorer(const QString& path);

// Draws text as a QR symbol (version 2 or larger, level Q, 8-bit) filling the
// label. When the text cannot be encoded the label is cleared.
void ShowQrCode(const QString& text, QLabel* label);
// The same with the picture at logoPath centred on it, scale times the
// label's size.
void ShowQrCodeWithLogo(const QString& text, QLabel* label, const QString& logoPath, float scale);
