#include "StartUp.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

QTranslator appTranslator;

void InstallAppTranslator(QApplication& app)
{
    // The Chinese catalogue carries no messages of its own; loading it only
    // makes a later switch back from English symmetric.
    (void)appTranslator.load(QStringLiteral(":/Chinese.qm"));
    app.installTranslator(&appTranslator);
}

void ShowAlreadyRunningMessage()
{
    const QString title = QStringLiteral("提示");
    const QString text = QStringLiteral("OvuAssistant程序已运行!");

    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);

    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok);
    bool ok = false;
    const int timeoutMs = qEnvironmentVariableIntValue("OVU_MESSAGE_BOX_TIMEOUT_MS", &ok);
    if (ok && timeoutMs >= 0)
        QTimer::singleShot(timeoutMs, &box, [&box] { box.done(QMessageBox::Ok); });
    box.exec();
}
