/*
 * Tests each UTF-16 unit for characters that hide or reorder text. The name check and the display
 * form both build on that one test.
 */
#include "FileNames.h"

#include <QFile>

namespace FileNames {

bool IsHiddenCharacter(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: break;
    }
    // Each listed control lies in the Basic Multilingual Plane, so one UTF-16 unit is enough to
    // match it.
    const ushort u = c.unicode();
    // The bidirectional controls: the Arabic letter mark, the left-to-right
    // and right-to-left marks, the embeddings and overrides with their end,
    // the isolates with theirs.
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)
           || (u >= 0x2066 && u <= 0x2069);
}

bool HasControlCharacter(const QString& name)
{
    for (const QChar c : name) {
        if (IsHiddenCharacter(c))
            return true;
    }
    return false;
}

bool IsPlainFileName(const QString& name)
{
    // The byte limit counts the name as QFile encodes it for the file system. In a UTF-8 locale,
    // 128 two-byte characters make 256 bytes and are refused.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !HasControlCharacter(name)
           && QFile::encodeName(name).size() <= kMaxNameBytes;
}

QString Shown(const QString& name)
{
    if (!HasControlCharacter(name))
        return name;
    QString shown;
    shown.reserve(name.size() + 16);
    for (const QChar c : name) {
        if (IsHiddenCharacter(c))
            shown += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return shown;
}

} // namespace FileNames
