#pragma once

#include <QString>

// The one check on file names that come from outside the program: chosen by
// a device (the last segment of its URL, the name in a YModem header, the
// target of an upload it pushes) or by the user for a device's song list.
namespace FileNames {

// A control character (C0, DEL or C1) or a line or paragraph separator:
// a list kept one name per line would read such a name as two, and a
// terminal or a dialog would show it as something else.
bool HasControlCharacter(const QString& name);

// Whether name can be used as it stands as the name of a plain file inside
// a folder of our choice: not empty, not "." or "..", without '/', '\' or a
// control character.
bool IsPlainFileName(const QString& name);

} // namespace FileNames
