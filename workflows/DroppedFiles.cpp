#include "DroppedFiles.h"

#include <QDropEvent>
#include <QUrl>

namespace {

QString WithoutCarriageReturn(QString text)
{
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

void AcceptDropAsCopy(QDropEvent* event)
{
    if (event->possibleActions() & Qt::CopyAction) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}
