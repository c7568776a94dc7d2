#include "ControllerFixture.h"

#include "settings/ZavError.h"
#include "monitor/TrendsLibrary.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>

ControllerFixture::ControllerFixture(const QString &settingsText, const QStringList &extraArguments)
    : m_oldHome(qgetenv("HOME"))
{
    qputenv("HOME", m_home.path().toUtf8());
    if (!settingsText.isNull()) {
        QFile file(settingsPath());
        if (file.open(QIODevice::WriteOnly))
            file.write(settingsText.toUtf8());
    }
    QStringList arguments{QStringLiteral("/usr/bin/zudured")};
    arguments << (extraArguments.isEmpty() ? QStringList{QStringLiteral("-c") + settingsPath()} : extraArguments);
    form = std::make_unique<TFormConfigZudured>(ui, arguments);
    // The machine's own serial ports stay out of the tests: a first start
    // finds none and leaves the port empty.
    form->SystemPorts = [] { return QList<PortEntry>{}; };
    // The Trends library as the build made it, not beside the test.
    setTrendsLibraryFolder(QStringLiteral(ZUDURED_TRENDS_DIR));
}

ControllerFixture::~ControllerFixture()
{
    form.reset();
    qputenv("HOME", m_oldHome);
}

bool ControllerFixture::start()
{
    try {
        form->FormCreate();
        return true;
    } catch (const ZavError &error) {
        startError = error.text();
        return false;
    }
}

void ControllerFixture::close()
{
    form->close();
}

QString ControllerFixture::readSettings() const
{
    QFile file(settingsPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString ControllerFixture::memoText() const
{
    // Without the time stamp that starts every line.
    static const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d "),
                                          QRegularExpression::MultilineOption);
    return form->SMemo->toPlainText().remove(stamp);
}

QStringList ControllerFixture::memoLines() const
{
    return memoText().split(QLatin1Char('\n'));
}
