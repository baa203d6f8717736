#pragma once

// zbarimg as the outside reader of the QR codes the program draws.

#include "TestTimeScale.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace QrDecode {

// Decodes the label's picture with zbarimg, through the PNG file pngPath;
// the text it holds, or a text in angle brackets that says what failed. The
// picture is put on a white margin first, as the dialog around the label
// provides one.
inline QString Label(const QLabel& label, const QString& pngPath)
{
    const QPixmap symbol = label.pixmap(Qt::ReturnByValue);
    if (symbol.isNull())
        return QStringLiteral("<no picture>");
    QImage framed(symbol.width() + 80, symbol.height() + 80, QImage::Format_RGB32);
    framed.fill(Qt::white);
    QPainter painter(&framed);
    painter.drawPixmap(40, 40, symbol);
    painter.end();
    if (!framed.save(pngPath))
        return QStringLiteral("<save failed>");
    QProcess zbar;
    zbar.setStandardInputFile(QProcess::nullDevice());
    zbar.start(QStandardPaths::findExecutable(QStringLiteral("zbarimg")),
               {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sbinary"), pngPath});
    if (!zbar.waitForFinished(TestTime::scaled(30000)) || zbar.exitCode() != 0)
        return QStringLiteral("<zbarimg failed: %1>").arg(QString::fromUtf8(zbar.readAllStandardError()));
    QByteArray out = zbar.readAllStandardOutput();
    // zbarimg ends each symbol with a newline of its own.
    if (out.endsWith('\n'))
        out.chop(1);
    return QString::fromUtf8(out);
}

} // namespace QrDecode
