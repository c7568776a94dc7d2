/*
 * Fetches the broker login from exactly one source: loadBrokerLogin() takes the credentials file
 * when a path is given and otherwise the two environment variables, and never fills gaps in one
 * from the other. The file is parsed line by line and the first line that does not fit ends the
 * reading with an error.
 */
#include "BrokerLogin.h"

#include "Commands.h"
#include "ExitCode.h"

#include <QStringList>

namespace publish {
namespace {
BrokerLogin fromFile(const QString &path)
{
    BrokerLogin login;
    const QStringList lines = QString::fromUtf8(cli::readFile(cli::readableFile(path))).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // The password is not trimmed, so the CR of a CRLF file would become part of it.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        const int equals = line.indexOf(QLatin1Char('='));
        // Without a '=' the index is -1 and left() returns the whole line, so a bare "user"
        // matches the key; the equals > 0 tests are what send it to the error.
        const QString key = line.left(equals).trimmed();
        // The value is taken as it stands: a password may have blanks.
        if (equals > 0 && key == QLatin1String("user"))
            login.user = line.mid(equals + 1).trimmed();
        else if (equals > 0 && key == QLatin1String("password"))
            login.password = line.mid(equals + 1);
        else
            throw CliError(ExitCode::FileError,
                           QStringLiteral("%1, line %2: wants user=NAME or password=SECRET").arg(path, QString::number(i + 1)));
    }
    if (login.user.isEmpty())
        throw CliError(ExitCode::FileError, QStringLiteral("%1 names no user (user=NAME)").arg(path));
    return login;
}
} // namespace

BrokerLogin loadBrokerLogin(const QString &credentialsFile)
{
    if (!credentialsFile.isEmpty())
        return fromFile(credentialsFile);
    BrokerLogin login;
    login.user = qEnvironmentVariable("ZUDURED_MQTT_USER");
    login.password = qEnvironmentVariable("ZUDURED_MQTT_PASSWORD");
    if (login.user.isEmpty() && !login.password.isEmpty())
        usageError(QStringLiteral("ZUDURED_MQTT_PASSWORD is set without ZUDURED_MQTT_USER"));
    return login;
}
} // namespace publish
