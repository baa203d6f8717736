#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// Shown once a log archive is on the maker's log service: the stored log's
// URL as a QR code with the maker's logo in its centre, the local date and
// time with the zone's offset, and a request to hand the code to after-sales.
// It has no parent window and deletes itself when it is closed.
class LogQrDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LogQrDialog(const QString& url);

    static constexpr int kQrSize = 200;
    static constexpr float kLogoScale = 0.13f;

    // "yyyy-MM-dd hh:mm:ss" of `local`, a space, then the system zone's
    // standard offset ("UTC+08:00").
    static QString TimeText(const QDateTime& local);

    QLabel* QrLabel() const { return qrLabel; }
    QLabel* TimeLabel() const { return timeLabel; }
    QLabel* MessageLabel() const { return messageLabel; }
    QPushButton* ConfirmButton() const { return confirmButton; }

private slots:
    void CloseQrDialog();

private:
    QLabel* qrLabel = nullptr;
    QLabel* timeLabel = nullptr;
    QLabel* messageLabel = nullptr;
    QPushButton* confirmButton = nullptr;
};
