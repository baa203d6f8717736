#pragma once

#include <QString>
#include <QStringList>

class QDropEvent;
class QUrl;

// How dropped and pasted files become paths, shared by the main window and
// the music upload window.

// The local path a file URL names, without the "\r" that ends each line of
// a clipboard filled on Windows; empty for a URL that names no local file.
QString LocalPathOfUrl(const QUrl& url);

// Whether the text ends in one of the audio extensions the music devices
// take (".mp3", ".wav", ".flac", ".aac"), in lower case only.
bool HasAudioExtension(const QString& text);

// The lines of a clipboard text that name files: split at "\n", each without
// a trailing "\r", the non-empty ones that begin with "file:///".
QStringList ClipboardFileLines(const QString& text);

// The path a pasted "file:///" line names, taken literally (no
// percent-decoding): "file:///C:/Music/a.mp3" gives "C:/Music/a.mp3", and a
// path that is not a drive path keeps its leading "/" ("file:///home/a.mp3"
// gives "/home/a.mp3"), so that it stays absolute.
QString PastedLinePath(const QString& line);

// Accepts a drop as a copy wherever the source offers one: a source asked to
// move would remove the user's file once we took it.
void AcceptDropAsCopy(QDropEvent* event);
