#include "musicUploadWidget.h"

musicUploadWidget::musicUploadWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("musicUploadWidget"));
    resize(589, 366);
    // Closing this window never ends the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    setStyleSheet(QStringLiteral("musicUploadWidget {background-color:rgb(255, 255, 255);}"));
    setWindowTitle(tr("请选择要上传的音乐文件...(*.mp3, *.wav, *.flac, *.aac)"));
    setAcceptDrops(true);
}

void musicUploadWidget::SetLanguage(int language)
{
    if (language == 0)
        setWindowTitle(QStringLiteral("请选择要上传的音乐文件...(*.mp3, *.wav, *.flac, *.aac)"));
    else if (language == 1)
        setWindowTitle(QStringLiteral("Select Music File...(*.mp3,*.wav,*.flac,*.aac)"));
}
