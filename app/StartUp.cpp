#include "StartUp.h"

#include "AppSettings.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

QTranslator appTranslator;
QTranslator qtTranslator;

bool StartsInEnglish()
{
    if (AppSettings::Value(QStringLiteral("languageDetact"), 1).toInt() != 0)
        return QLocale::system().language() != QLocale::Chinese;
    return AppSettings::Value(QStringLiteral("language"), 0).toInt() == 1;
}

void InstallAppTranslator(QApplication& app)
{
    const bool english = StartsInEnglish();
    // The Chinese catalogue carries no messages of its own; loading it only
    // makes a later switch back from English symmetric.
    (void)appTranslator.load(english ? QStringLiteral(":/English.qm") : QStringLiteral(":/Chinese.qm"));
    app.installTranslator(&appTranslator);
    (void)LoadQtCatalogue(!english);
}

bool LoadQtCatalogue(bool chinese)
{
    QCoreApplication::removeTranslator(&qtTranslator);
    if (!chinese)
        return true;
    // Qt's own English needs no catalogue. The Chinese one comes with the
    // system's Qt (Debian: qttranslations5-l10n), or beside the program.
    const QStringList folders = {QLibraryInfo::location(QLibraryInfo::TranslationsPath),
                                 QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    for (const QString& folder : folders) {
        if (qtTranslator.load(QStringLiteral("qtbase_zh_CN"), folder)) {
            QCoreApplication::installTranslator(&qtTranslator);
            return true;
        }
    }
    return false;
}

void ShowAlreadyRunningMessage()
{
    const QString title = QObject::tr("提示");
    const QString text = QObject::tr("OvuAssistant程序已运行!");

    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);

    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok);
    bool ok = false;
    const int timeoutMs = qEnvironmentVariableIntValue("OVU_MESSAGE_BOX_TIMEOUT_MS", &ok);
    if (ok && timeoutMs >= 0)
        QTimer::singleShot(timeoutMs, &box, [&box] { box.done(QMessageBox::Ok); });
    box.exec();
}
