#pragma once

#include <QChar>
#include <QString>

// The one check on file names that come from outside the program: chosen by
// a device (the last segment of its URL, the name in a YModem header, the
// target of an upload it pushes) or by the user for a device's song list;
// and the one way such a name is shown in a list.
namespace FileNames {

// A character that is not shown as itself, or that changes how the text
// around it is shown: a control character (C0, DEL or C1); a line or
// paragraph separator (a list kept one name per line would read such a name
// as two, and a view draws it on two rows); a bidirectional control (the
// text after it is drawn reordered: "a", U+202E, "3pm.exe" reads "aexe.mp3").
bool IsHiddenCharacter(QChar c);

// Whether name holds a hidden character (see IsHiddenCharacter).
bool HasControlCharacter(const QString& name);

// The longest file name the usual file systems hold, in bytes as the name
// is stored (ext4, XFS, Btrfs, tmpfs; NTFS counts UTF-16 units).
constexpr int kMaxNameBytes = 255;

// Whether name can be used as it stands as the name of a plain file inside
// a folder of our choice: not empty, not "." or "..", without '/', '\' or a
// hidden character, and not longer than a file system holds (a longer one
// would be refused only when the file is written, after its whole transfer).
bool IsPlainFileName(const QString& name);

// name as a list shows it: each hidden character written out as "<U+XXXX>",
// so that what is shown is what is there, on one row. For the eye only: a
// name that goes back to its device is the device's own.
QString Shown(const QString& name);

} // namespace FileNames
