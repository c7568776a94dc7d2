/*
 * Gathers facts about a serial port by reading /dev, /proc, /sys and the user and group databases.
 * Ports can be given by link or by device name, so the lookups that compare or name devices first
 * resolve the path to its canonical form. holders() tries the kernel's lock table and falls back
 * to searching the open files of other processes. What cannot be read is mostly left empty or
 * absent instead of being raised as an error.
 */
#include "PortFacts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace portfacts {

namespace {
constexpr char kById[] = "/dev/serial/by-id";

// The program's file name from its command line (comm cuts names at 15
// characters), else comm.
QString processName(qint64 pid)
{
    // Arguments in cmdline are separated by zero bytes, so the first piece is the program. Kernel
    // threads have an empty cmdline and are named from comm.
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (commandLine.open(QIODevice::ReadOnly)) {
        const QByteArray program = commandLine.readAll().split('\0').value(0);
        if (!program.isEmpty())
            return QFileInfo(QFile::decodeName(program)).fileName();
    }
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

// The directories in /proc with a numeric name are the processes; this one is left out so that it
// does not find itself.
QList<qint64> processes()
{
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && pid != ::getpid())
            pids << pid;
    }
    return pids;
}

// /proc/locks lines: "1: FLOCK  ADVISORY  WRITE 1234 00:05:87 0 EOF";
// the device is the file system's (major:minor, hexadecimal) and the
// inode the file's.
QList<qint64> lockHolders(const struct stat &file)
{
    QList<qint64> pids;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return pids;
    // Built in the form the kernel prints, to compare as text: major 0, minor 5 and inode 87 give
    // "00:05:87". The device is st_dev, the file system holding the node, and not the serial
    // device's own number.
    const QString wanted = QStringLiteral("%1:%2:%3")
                               .arg(::major(file.st_dev), 2, 16, QLatin1Char('0'))
                               .arg(::minor(file.st_dev), 2, 16, QLatin1Char('0'))
                               .arg(file.st_ino);
    for (const QByteArray &line : locks.readAll().split('\n')) {
        // simplified() folds the padding between columns, so that the fields can be counted. In
        // the sample line above, field 4 is the process 1234 and field 5 the file.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A blocked waiter's line has "->" after the number.
        const int shift = fields.value(1) == "->" ? 1 : 0;
        if (fields.size() < 6 + shift)
            continue;
        if (QString::fromLatin1(fields.at(5 + shift)).compare(wanted, Qt::CaseInsensitive) == 0)
            pids << fields.at(4 + shift).toLongLong();
    }
    return pids;
}

QList<qint64> openers(const QString &canonical)
{
    QList<qint64> pids;
    for (const qint64 pid : processes()) {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        // The System filter is needed to list links to device nodes, which a filter for plain
        // files leaves out. A folder that may not be read gives an empty list, so that process is
        // passed over.
        const QStringList entries = fds.entryList(QDir::System | QDir::NoDotAndDotDot);
        for (const QString &fd : entries) {
            if (QFile::symLinkTarget(fds.filePath(fd)) == canonical) {
                pids << pid;
                // One match is enough; going on would list a process once for each descriptor it
                // has on the port.
                break;
            }
        }
    }
    return pids;
}

QStringList byIdPorts()
{
    QStringList ports;
    const QDir byId(QString::fromLatin1(kById));
    for (const QString &name : byId.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        ports << byId.filePath(name);
    return ports;
}
} // namespace

QStringList stableNames(const QString &port)
{
    const QString canonical = QFileInfo(port).canonicalFilePath();
    QStringList names;
    // The check for an empty path matters: a missing port and a dangling link both resolve to an
    // empty string and would otherwise count as equal.
    for (const QString &path : byIdPorts())
        if (!canonical.isEmpty() && QFileInfo(path).canonicalFilePath() == canonical)
            names << path;
    return names;
}

// A device with a name in both places is listed twice, first by its stable name and later as
// ttyUSB or ttyACM.
QStringList systemPorts()
{
    QStringList ports = byIdPorts();
    const QDir dev(QStringLiteral("/dev"));
    for (const QString &name : dev.entryList({QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")},
                                             QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        ports << dev.filePath(name);
    return ports;
}

Access access(const QString &port)
{
    Access result;
    const QByteArray path = QFile::encodeName(port);
    result.allowed = ::access(path.constData(), R_OK | W_OK) == 0;
    // errno is taken at once, before the lookups below can overwrite it.
    result.error = result.allowed ? 0 : errno;
    const passwd *user = ::getpwuid(::getuid());
    result.user = user ? QString::fromLocal8Bit(user->pw_name) : QString::number(::getuid());
    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        return result;
    const group *owner = ::getgrgid(info.st_gid);
    result.group = owner ? QString::fromLocal8Bit(owner->gr_name) : QString::number(info.st_gid);
    if (user) {
        int count = 64;
        std::vector<gid_t> groups(static_cast<size_t>(count));
        // When 64 entries are too few, the call returns a negative value and sets count to the
        // number needed: for 70 groups the vector grows to 70 and the second call fills it.
        if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
            groups.resize(size_t(count));
            ::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count);
        }
        groups.resize(size_t(std::max(count, 0)));
        result.groupHasUser = std::find(groups.begin(), groups.end(), info.st_gid) != groups.end();
    }
    std::vector<gid_t> now(size_t(std::max(::getgroups(0, nullptr), 0)));
    now.resize(size_t(std::max(::getgroups(int(now.size()), now.data()), 0)));
    // The effective group is checked separately because getgroups() need not include it. The
    // result can differ from groupHasUser: a user just added to the group has it in the database,
    // but not in a session begun earlier.
    result.inGroupNow = ::getegid() == info.st_gid || std::find(now.begin(), now.end(), info.st_gid) != now.end();
    return result;
}

QList<Holder> holders(const QString &port)
{
    const QString canonical = QFileInfo(port).canonicalFilePath();
    struct stat info {};
    QList<qint64> pids;
    if (::stat(QFile::encodeName(canonical).constData(), &info) == 0)
        pids = lockHolders(info);
    // A lock of this process says nothing about others, and with it removed the search by open
    // files still gets its turn.
    pids.removeAll(qint64(::getpid()));
    if (pids.isEmpty())
        pids = openers(canonical);
    QList<Holder> found;
    for (const qint64 pid : pids)
        found << Holder{pid, processName(pid)};
    return found;
}

std::optional<Holder> modemManager()
{
    for (const qint64 pid : processes()) {
        if (processName(pid) == QLatin1String("ModemManager"))
            return Holder{pid, QStringLiteral("ModemManager")};
    }
    return std::nullopt;
}

QString deviceName(const QString &port)
{
    return QFileInfo(QFileInfo(port).canonicalFilePath()).fileName();
}

std::optional<LatencyTimer> latencyTimer(const QString &port)
{
    const QString name = deviceName(port);
    const QString file = QStringLiteral("/sys/bus/usb-serial/devices/%1/latency_timer").arg(name);
    QFile timer(file);
    // An empty name means the port does not exist; the path built from it would name no device.
    if (name.isEmpty() || !timer.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const int ms = QString::fromLatin1(timer.readAll()).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return LatencyTimer{ms, file};
}

} // namespace portfacts
