#include "HostUtils.h"

#include "FileManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLockFile>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTimer>

#include <qrencode.h>

#ifdef Q_OS_LINUX
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#endif

#include <memory>

namespace {

QMutex g_pctmpMutex;
QString g_pctmpOverride;
QString g_pctmpBaseOverride;

const QString kFolderName = QStringLiteral("pctmp");
const QString kInstancePrefix = QStringLiteral("run-");
const QString kLockSuffix = QStringLiteral(".lock");
// QLockFile's own helper while it takes over a stale lock.
const QString kRemoveLockSuffix = QStringLiteral(".rmlock");

QString CachePctmpPath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return QDir(base).filePath(kFolderName);
}

QString DefaultPctmpBase()
{
    // An installed program usually sits in a folder the user cannot write.
    if (QCoreApplication::instance() == nullptr)
        return CachePctmpPath();
    const QString appDir = QCoreApplication::applicationDirPath();
    const QFileInfo beside(QDir(appDir).filePath(kFolderName));
    const bool usable = beside.exists() ? (beside.isDir() && beside.isWritable())
                                        : QFileInfo(appDir).isWritable();
    return usable ? beside.absoluteFilePath() : CachePctmpPath();
}

// A lock that counts as held only while its process lives: no age makes it
// stale, a dead (or reused) process id does. The lock file is also held
// with flock(), so an instance in another process-id namespace keeps it.
std::unique_ptr<QLockFile> InstanceLock(const QString& path)
{
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    return lock;
}

// This process's folder in the shared one, and the lock that holds it.
struct PctmpInstance
{
    QString base;
    QString folder;
    std::unique_ptr<QLockFile> lock;

    // The program ends: its scratch files go with it.
    ~PctmpInstance()
    {
        if (lock && !folder.isEmpty())
            QDir(folder).removeRecursively();
    }

    // Takes a folder of its own in base: the lock first, so that no other
    // instance ever sees the folder without it. A folder taken before (in
    // another base) is let go as it is.
    void Take(const QString& newBase)
    {
        lock.reset();
        base = newBase;
        QDir().mkpath(base);
        QRandomGenerator* random = QRandomGenerator::system();
        for (int attempt = 0; attempt < 8; ++attempt) {
            const QString name = kInstancePrefix
                                 + QStringLiteral("%1-%2")
                                       .arg(QCoreApplication::applicationPid())
                                       .arg(random->generate(), 8, 16, QLatin1Char('0'));
            auto candidate = InstanceLock(QDir(base).filePath(name + kLockSuffix));
            if (candidate->tryLock(0)) {
                lock = std::move(candidate);
                folder = QDir(base).filePath(name);
                return;
            }
            if (candidate->error() != QLockFile::LockFailedError)
                break;
        }
        // Without a lock the folder is still our own by its name; writing
        // into an unusable place fails later, with the caller's error.
        qDebug() << "Cannot lock a scratch folder in" << base;
        folder = QDir(base).filePath(kInstancePrefix + QString::number(QCoreApplication::applicationPid()));
    }
};

PctmpInstance& Instance()
{
    static PctmpInstance instance;
    return instance;
}

} // namespace

QString PctmpBasePath()
{
    QMutexLocker lock(&g_pctmpMutex);
    return g_pctmpBaseOverride.isEmpty() ? DefaultPctmpBase() : g_pctmpBaseOverride;
}

QString PctmpPath()
{
    QMutexLocker lock(&g_pctmpMutex);
    if (!g_pctmpOverride.isEmpty())
        return g_pctmpOverride;
    const QString base = g_pctmpBaseOverride.isEmpty() ? DefaultPctmpBase() : g_pctmpBaseOverride;
    PctmpInstance& instance = Instance();
    if (instance.folder.isEmpty() || instance.base != base)
        instance.Take(base);
    return instance.folder;
}

void SetPctmpPath(const QString& path)
{
    QMutexLocker lock(&g_pctmpMutex);
    g_pctmpOverride = path;
}

void SetPctmpBasePath(const QString& path)
{
    QMutexLocker lock(&g_pctmpMutex);
    g_pctmpBaseOverride = path;
}

void EnsurePctmpFolder()
{
    const QString path = PctmpPath();
    if (QDir(path).exists()) {
        qDebug() << "Folder already exists.";
        return;
    }
    if (QDir().mkpath(path))
        qDebug() << "Folder created successfully.";
    else
        qDebug() << "Failed to create folder.";
}

void ClearPctmpFolder()
{
    const QDir dir(PctmpPath());
    if (!dir.exists()) {
        qDebug() << "The folder does not exist.";
        return;
    }
    // System, because a link whose target is gone is neither a file nor a
    // folder to QDir; without Hidden, so hidden entries stay.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (entry.isDir()) {
            // A link to a folder elsewhere goes as a link: what it points to
            // is not ours to delete.
            if (entry.isSymLink())
                QFile::remove(path);
            else
                QDir(path).removeRecursively();
            qDebug() << "Deleted folder:" << path;
        } else if (entry.isFile() || entry.isSymLink()) {
            if (QFile::remove(path))
                qDebug() << "Deleted file:" << path;
            else
                qDebug() << "Failed to delete file:" << path;
        }
    }
}

void ClearStalePctmpFolders()
{
    {
        QMutexLocker lock(&g_pctmpMutex);
        if (!g_pctmpOverride.isEmpty())
            return;
    }
    // Our own folder is held before anything is looked at.
    const QString own = PctmpPath();
    const QDir dir(PctmpBasePath());
    if (!dir.exists())
        return;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        const QString name = entry.fileName();
        if (path == own || path == own + kLockSuffix || name.endsWith(kRemoveLockSuffix))
            continue;
        if (name.endsWith(kLockSuffix) && entry.isFile() && !entry.isSymLink()) {
            // A lock without its folder: taken over and dropped when its
            // instance has ended. One with a folder goes with the folder.
            if (QFileInfo::exists(path.chopped(kLockSuffix.size())))
                continue;
            auto lock = InstanceLock(path);
            if (lock->tryLock(0))
                lock->unlock();
            continue;
        }
        if (entry.isDir() && !entry.isSymLink()) {
            auto lock = InstanceLock(path + kLockSuffix);
            if (!lock->tryLock(0)) {
                qDebug() << "In use by a running instance:" << path;
                continue;
            }
            QDir(path).removeRecursively();
            qDebug() << "Deleted folder:" << path;
            lock->unlock();
            continue;
        }
        // Files of older runs, and links (removed, never followed).
        if (QFile::remove(path))
            qDebug() << "Deleted file:" << path;
        else
            qDebug() << "Failed to delete file:" << path;
    }
}

namespace {

// The text of every address on an interface that is up.
QStringList UpAddresses()
{
    QStringList addresses;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        if (!interface.isValid() || !interface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries)
            addresses.append(entry.ip().toString());
    }
    return addresses;
}

// The kernel's reports of links and addresses that changed. The guard is
// asked several times a second by every network model; while no report
// came, the addresses read last still hold, and reading them again (a full
// dump of every interface) would be wasted.
class AddressChanges
{
public:
    AddressChanges()
    {
#ifdef Q_OS_LINUX
        fd_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (fd_ < 0)
            return;
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
#endif
    }

    bool usable() const { return fd_ >= 0; }

    // Takes in what was reported; true when anything was, or reports were
    // lost.
    bool Take()
    {
        bool any = false;
#ifdef Q_OS_LINUX
        char buffer[8192];
        for (;;) {
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got > 0 || (got < 0 && errno == ENOBUFS)) {
                any = true;
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            break;
        }
#endif
        return any;
    }

private:
    int fd_ = -1;
};

} // namespace

bool HasLocalAddressWithPrefix(const QString& prefix)
{
    static QMutex mutex;
    static AddressChanges changes;
    static QStringList addresses;
    static bool read = false;

    QMutexLocker lock(&mutex);
    // The reports are taken in before the addresses are read, so that a
    // change while they are read is reported to the next call.
    if (!changes.usable() || changes.Take() || !read) {
        addresses = UpAddresses();
        read = true;
    }
    for (const QString& address : qAsConst(addresses)) {
        if (address.startsWith(prefix, Qt::CaseSensitive))
            return true;
    }
    return false;
}

bool IsTcpReachable(const QString& host, quint16 port, int timeoutMs)
{
    QTcpSocket socket;
    socket.connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    // A negative wait would mean "for ever".
    const bool connected = socket.waitForConnected(qMax(0, timeoutMs));
    socket.abort();
    return connected;
}

bool IsApiReachable(const QString& url, int timeoutMs)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager.head(request);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(qMax(0, timeoutMs));
    if (!reply->isFinished())
        loop.exec();

    if (!reply->isFinished()) {
        qDebug() << "API request timed out.";
        reply->abort();
        reply->deleteLater();
        return false;
    }
    timer.stop();
    const bool reachable = reply->error() == QNetworkReply::NoError;
    if (reachable)
        qDebug() << "API is reachable.";
    else
        qDebug() << "API is not reachable:" << reply->errorString();
    reply->deleteLater();
    return reachable;
}

QString FormatFileSize(qint64 size)
{
    // The magnitude in unsigned arithmetic: the most negative size has no
    // positive counterpart in 64 signed bits.
    const quint64 magnitude = size < 0 ? quint64(0) - quint64(size) : quint64(size);
    const double value = double(size);
    if (magnitude >= (quint64(1) << 30))
        return QString::number(value / double(quint64(1) << 30), 'f', 2) + QStringLiteral(" GB");
    if (magnitude >= (quint64(1) << 20))
        return QString::number(value / double(quint64(1) << 20), 'f', 2) + QStringLiteral(" MB");
    if (magnitude >= 1024)
        return QString::number(value / 1024.0, 'f', 2) + QStringLiteral(" KB");
    return QString::number(size) + QStringLiteral(" byte");
}

void ShowInExplorer(const QString& path)
{
    CurrentFileManager()->ShowFile(QFileInfo(path).absoluteFilePath());
}

namespace {

struct QrCodeFree
{
    void operator()(QRcode* code) const { QRcode_free(code); }
};

} // namespace

void ShowQrCode(const QString& text, QLabel* label)
{
    if (label == nullptr)
        return;
    const QByteArray utf8 = text.toUtf8();
    std::unique_ptr<QRcode, QrCodeFree> code(QRcode_encodeString(utf8.constData(), 2, QR_ECLEVEL_Q, QR_MODE_8, 1));
    const int W = label->width();
    const int H = label->height();
    // No symbol (text too long for any version, or the encoder failed): an
    // empty label rather than a stale or misleading code.
    if (!code || W <= 0 || H <= 0) {
        label->clear();
        return;
    }
    const int n = code->width > 0 ? code->width : 1;

    QImage image(W, H, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(0, 0, W, H);
    painter.setBrush(Qt::black);
    const double moduleWidth = double(W) / n;
    const double moduleHeight = double(H) / n;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            if (code->data[r * n + c] & 1)
                painter.drawRect(QRectF(c * moduleWidth, r * moduleHeight, moduleWidth, moduleHeight));
        }
    }
    painter.end();
    label->setPixmap(QPixmap::fromImage(image));
    label->show();
}

void ShowQrCodeWithLogo(const QString& text, QLabel* label, const QString& logoPath, float scale)
{
    if (label == nullptr)
        return;
    ShowQrCode(text, label);
    const QPixmap symbol = label->pixmap(Qt::ReturnByValue);
    // A logo on an empty label would look like a code that is not there.
    if (symbol.isNull())
        return;
    const int W = label->width();
    const int H = label->height();
    const int w = int(float(W) * scale);
    const int h = int(float(H) * scale);
    const int x = (W - w) / 2;
    const int y = (H - h) / 2;
    const QPixmap logo = QPixmap(logoPath).scaled(w, h, Qt::KeepAspectRatio, Qt::FastTransformation);

    QPixmap composed(W, H);
    composed.fill(Qt::white);
    QPainter painter(&composed);
    painter.drawPixmap(QRect(0, 0, W, H), symbol);
    if (!logo.isNull())
        painter.drawPixmap(QRect(x, y, w, h), logo);
    painter.end();
    label->setPixmap(composed);
}
