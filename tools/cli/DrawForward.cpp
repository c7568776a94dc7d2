#include "DrawForward.h"

#include "ExitCode.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

int forwardToDraw(const QStringList &arguments)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/zudured-draw");
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
        std::fprintf(stderr, "zudured-cli: %s needs zudured-draw, which is not installed beside zudured-cli (%s)\n",
                     qPrintable(arguments.value(0)), qPrintable(program));
        return int(ExitCode::FileError);
    }
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &bytes : storage)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    ::execv(argv[0], argv.data());
    std::fprintf(stderr, "zudured-cli: zudured-draw cannot be started: %s\n", std::strerror(errno));
    return int(ExitCode::FileError);
}
