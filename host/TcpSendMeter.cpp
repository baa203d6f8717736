/*
 * Finds the TCP connection this process opened after Arm() and asks the kernel how far its sending
 * has got. Arm records the inode of every socket the process has open under /proc/self/fd; Find
 * later walks the same list, skips those inodes, and keeps the first new stream socket whose peer
 * port (and address, when one was given) matches, caching its descriptor and inode. Read then
 * takes the acknowledged count from TCP_INFO and the unacknowledged count from SIOCOUTQ. Because
 * descriptor numbers get reused, every use checks that the number still names the cached inode.
 * Elsewhere than Linux the calls do nothing and every reading stays unknown.
 */
#include "TcpSendMeter.h"

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <functional>

namespace {

// The inode of fd when it is a socket, else 0.
quint64 SocketInode(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode))
        return 0;
    return quint64(info.st_ino);
}

// Calls visit(fd, inode) for every socket the process has open.
void ForEachSocket(const std::function<bool(int, quint64)>& visit)
{
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return;
    // The listing includes the descriptor that reads the directory itself, so it is skipped.
    const int own = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Only names that parse wholly as numbers count, so "." and ".." are skipped.
        if (end == entry->d_name || *end != '\0' || fd == own)
            continue;
        const quint64 inode = SocketInode(int(fd));
        // A visitor returning false ends the walk; Find uses this to stop at its first match.
        if (inode != 0 && !visit(int(fd), inode))
            break;
    }
    ::closedir(dir);
}

// Gives the remote address and port of a connected stream socket; false for datagram or
// unconnected sockets and for families other than IPv4 and IPv6.
bool PeerOf(int fd, QHostAddress* address, quint16* port)
{
    int type = 0;
    socklen_t typeLength = sizeof(type);
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM)
        return false;
    sockaddr_storage peer {};
    socklen_t length = sizeof(peer);
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return false;
    if (peer.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&peer);
        *port = ntohs(v4->sin_port);
    } else if (peer.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&peer);
        *port = ntohs(v6->sin6_port);
    } else {
        return false;
    }
    address->setAddress(reinterpret_cast<const sockaddr*>(&peer));
    return true;
}

} // namespace

void TcpSendMeter::Arm(const QString& host, quint16 port)
{
    armed_ = true;
    port_ = port;
    address_ = QHostAddress(host);
    before_.clear();
    fd_ = -1;
    ForEachSocket([this](int, quint64 inode) {
        before_.insert(inode);
        return true;
    });
}

int TcpSendMeter::Find()
{
    if (!armed_)
        return -1;
    // The number now names another socket, so the connection is looked for afresh.
    if (fd_ >= 0 && SocketInode(fd_) != inode_)
        fd_ = -1;
    if (fd_ < 0) {
        ForEachSocket([this](int fd, quint64 inode) {
            if (before_.contains(inode))
                return true;
            QHostAddress address;
            quint16 port = 0;
            if (!PeerOf(fd, &address, &port) || port != port_)
                return true;
            // A null address_ accepts any peer; the mapped-address conversion lets an IPv6
            // socket's ::ffff:-form peer equal an IPv4 host.
            if (!address_.isNull() && !address.isEqual(address_, QHostAddress::ConvertV4MappedToIPv4))
                return true;
            fd_ = fd;
            inode_ = inode;
            return false;
        });
    }
    return fd_;
}

TcpSendMeter::Reading TcpSendMeter::Read()
{
    Reading reading;
    if (Find() < 0)
        return reading;
    tcp_info info {};
    socklen_t length = sizeof(info);
    // A kernel whose tcp_info ends before tcpi_bytes_acked yields a shorter length, and the
    // reading then stays unknown.
    if (::getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &length) != 0
        || length < socklen_t(offsetof(tcp_info, tcpi_bytes_acked) + sizeof(info.tcpi_bytes_acked)))
        return reading;
    int queued = 0;
    if (::ioctl(fd_, SIOCOUTQ, &queued) != 0 || queued < 0)
        return reading;
    // The descriptor may have been closed and reused meanwhile.
    if (SocketInode(fd_) != inode_) {
        fd_ = -1;
        return reading;
    }
    reading.known = true;
    // The count includes the connection's SYN, acknowledged before any data.
    reading.acked = info.tcpi_bytes_acked > 0 ? info.tcpi_bytes_acked - 1 : 0;
    reading.unacked = quint64(queued);
    return reading;
}

bool TcpSendMeter::ResetOnClose()
{
    if (Find() < 0)
        return false;
    // Lingering on with a zero timeout makes close send a reset and drop unsent data.
    const linger abortive {1, 0};
    if (::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive)) != 0)
        return false;
    // Set on the connection it was meant for, not on a reuse of its number.
    return SocketInode(fd_) == inode_;
}

#else

void TcpSendMeter::Arm(const QString& host, quint16 port)
{
    Q_UNUSED(host)
    Q_UNUSED(port)
}

TcpSendMeter::Reading TcpSendMeter::Read()
{
    return Reading();
}

bool TcpSendMeter::ResetOnClose()
{
    return false;
}

#endif
