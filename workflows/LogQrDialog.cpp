#include "LogQrDialog.h"

#include "HostUtils.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {

const char kLogoPath[] = ":/pic_src/ovu.png";

QFont DialogFont()
{
    return QFont(QStringLiteral("Arial"), 11);
}

} // namespace

LogQrDialog::LogQrDialog(const QString& url)
    : QDialog(nullptr)
{
    qDebug().noquote() << "Showing QRCode url:" << url;
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    // A child of the dialog from the start: drawing the code shows the label,
    // which must not become a window of its own.
    qrLabel = new QLabel(this);
    qrLabel->setFixedSize(kQrSize, kQrSize);
    ShowQrCodeWithLogo(url, qrLabel, QLatin1String(kLogoPath), kLogoScale);
    qrLabel->setAlignment(Qt::AlignCenter);
    if (qrLabel->pixmap(Qt::ReturnByValue).isNull()) {
        // No symbol holds this text (empty, or too long for the largest
        // symbol). Said so, rather than an empty square; the address stays
        // at hand under the pointer.
        qrLabel->setWordWrap(true);
        qrLabel->setText(tr("二维码生成失败！"));
        qrLabel->setToolTip(url);
    }

    messageLabel = new QLabel(
        tr("日志上传欧武服务器成功!\n请联系欧武售后并提供二维码和相关负载信息分析错误日志。"), this);
    messageLabel->setWordWrap(true);
    messageLabel->setFont(DialogFont());
    messageLabel->setAlignment(Qt::AlignCenter);

    timeLabel = new QLabel(TimeText(QDateTime::currentDateTime()), this);
    timeLabel->setFont(DialogFont());
    timeLabel->setAlignment(Qt::AlignCenter);

    confirmButton = new QPushButton(tr("确认"), this);
    confirmButton->setMinimumHeight(30);
    connect(confirmButton, &QPushButton::clicked, this, &LogQrDialog::CloseQrDialog);

    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(qrLabel);
    row->addStretch();
    auto* column = new QVBoxLayout(this);
    column->addLayout(row);
    column->addWidget(timeLabel);
    column->addWidget(messageLabel);
    column->addWidget(confirmButton);
}

QString LogQrDialog::TimeText(const QDateTime& local)
{
    const QString zone = QTimeZone::systemTimeZone().displayName(QTimeZone::StandardTime, QTimeZone::OffsetName,
                                                                  QLocale());
    return local.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QLatin1Char(' ') + zone;
}

void LogQrDialog::CloseQrDialog()
{
    close();
}
