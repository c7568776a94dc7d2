/*
 * Hands the whole call over to zudured-draw. The program is looked for in two places, its argument
 * list is built, and execv replaces the running process, so forwardToDraw returns only on failure,
 * with ExitCode::FileError.
 */
#include "DrawForward.h"

#include "ExitCode.h"
#include "plugins/PluginLoading.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {
bool isProgram(const QString &path)
{
    // Folders often carry the execute bit too, so that alone would not do.
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}
} // namespace

int forwardToDraw(const QStringList &arguments)
{
    // Beside zudured-cli in the build tree; installed, in the private
    // folder with the core library.
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/zudured-draw");
    const QString installed = plugins::coreFolder() + QStringLiteral("/zudured-draw");
    const QString program = isProgram(beside) ? beside : installed;
    if (!isProgram(program)) {
        std::fprintf(stderr, "zudured-cli: %s needs zudured-draw, which is installed neither beside zudured-cli (%s) "
                             "nor in %s\n",
                     qPrintable(arguments.value(0)), qPrintable(beside), qPrintable(plugins::coreFolder()));
        return int(ExitCode::FileError);
    }
    // Owns the bytes argv points into, so it is filled completely before pointers are taken and
    // must live until execv.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &bytes : storage)
        argv.push_back(bytes.data());
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    // Text still buffered would be lost when the process is replaced.
    std::fflush(stdout);
    ::execv(argv[0], argv.data());
    std::fprintf(stderr, "zudured-cli: zudured-draw cannot be started: %s\n", std::strerror(errno));
    return int(ExitCode::FileError);
}
