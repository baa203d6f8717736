/*
 * Turns dropped URLs and pasted clipboard text into file paths by plain string handling, and sets
 * the action of a drop.
 */
#include "DroppedFiles.h"

#include <QDropEvent>
#include <QUrl>

namespace {

QString WithoutCarriageReturn(QString text)
{
    // Only one trailing "\r" is removed, so a line ending in "\r\r" keeps one.
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

} // namespace

QString LocalPathOfUrl(const QUrl& url)
{
    return WithoutCarriageReturn(url.toLocalFile());
}

bool HasAudioExtension(const QString& text)
{
    for (const char* extension : {".mp3", ".wav", ".flac", ".aac"}) {
        // The match is case-sensitive, so "song.MP3" gives false.
        if (text.endsWith(QLatin1String(extension), Qt::CaseSensitive))
            return true;
    }
    return false;
}

QStringList ClipboardFileLines(const QString& text)
{
    QStringList lines;
    const QStringList parts = text.split(QLatin1Char('\n'));
    for (const QString& part : parts) {
        const QString line = WithoutCarriageReturn(part);
        if (!line.isEmpty() && line.startsWith(QLatin1String("file:///"), Qt::CaseSensitive))
            lines.append(line);
    }
    return lines;
}

QString PastedLinePath(const QString& line)
{
    static const QLatin1String scheme("file://");
    if (!line.startsWith(scheme))
        return QString();
    const QString path = line.mid(scheme.size());
    // "/C:" or "/C:/...": the "/" ahead of a drive letter is no part of the
    // path.
    const bool drivePath = path.size() >= 3 && path.at(0) == QLatin1Char('/') && path.at(1).isLetter()
                           && path.at(1).unicode() < 128 && path.at(2) == QLatin1Char(':');
    return drivePath ? path.mid(1) : path;
}

void AcceptDropAsCopy(QDropEvent* event)
{
    // When the source offers no copy, its proposed action is accepted as it stands.
    if (event->possibleActions() & Qt::CopyAction) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}
