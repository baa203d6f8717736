#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

// Takes the URLs the program hands to the desktop (help documents, web pages)
// for its own lifetime, so that nothing is opened outside the test.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    UrlCatcher() { Install(); }
    ~UrlCatcher() override
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    UrlCatcher(const UrlCatcher&) = delete;
    UrlCatcher& operator=(const UrlCatcher&) = delete;

    QList<QUrl> urls;

    // Takes the URLs again after another handler took them meanwhile.
    void Install()
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
    }

public slots:
    void Open(const QUrl& url) { urls << url; }

private:
    static constexpr const char* kSchemes[] = {"file", "http", "https"};
};
