// The log tick and the tray refresh run from their timers, often with
// nobody watching: a modal box would stop every later tick until someone
// answers it. Their errors go to the status memo and, once per kind until a
// good tick, to a notice that blocks nothing.
#include "window/FormConfigZudured.h"

#include "common/AppInfo.h"
#include "settings/ZavError.h"
#include "common/UiServices.h"

#include <QScopeGuard>
#include <QSystemTrayIcon>

#include <utility>

namespace {
const QString kLogTick = QStringLiteral("Log tick");
const QString kTrayRefresh = QStringLiteral("Tray refresh");
} // namespace

void TFormConfigZudured::onLogTimer()
{
    runTimerTick(kLogTick, [this] { LogTimerTimer(); });
}

void TFormConfigZudured::onTimerOSD()
{
    runTimerTick(kTrayRefresh, [this] { TimerOSDTimer(); });
}

void TFormConfigZudured::runTimerTick(const QString &source, const std::function<void()> &handler)
{
    // A tick of the other timer may run inside this one while it waits for
    // the device; each restores what it found.
    const QString outerSource = std::exchange(m_tickSource, source);
    const QSet<QString> outerErrors = std::exchange(m_tickErrors, {});
    const auto restore = qScopeGuard([&] {
        m_tickSource = outerSource;
        m_tickErrors.unite(outerErrors);
    });
    try {
        handler();
    } catch (const std::exception &error) {
        // The tick's own bracket was closed by its guard on the way out; a
        // busy link now is the bracket of the operation this tick ran
        // inside, which is not the tick's to close.
        const auto *zav = dynamic_cast<const ZavError *>(&error);
        timerError(QStringLiteral("file"), zav ? zav->text() : QString::fromLocal8Bit(error.what()));
    }
    // A tick that went through clears its source's errors: the next one of
    // a kind is noticed again.
    if (m_tickErrors.isEmpty() && !TransferError)
        m_noticedErrors.removeIf([&source](const QString &key) { return key.startsWith(source + QLatin1Char(':')); });
}

void TFormConfigZudured::timerError(const QString &kind, const QString &text)
{
    const QString line = text.simplified();
    AddStatusLine(m_tickSource + QStringLiteral(": ") + line + (line.endsWith(QLatin1String("!!!")) ? QString() : QStringLiteral(" !!!")));
    const QString key = m_tickSource + QLatin1Char(':') + kind;
    m_tickErrors.insert(key);
    if (m_noticedErrors.contains(key))
        return;
    m_noticedErrors.insert(key);
    const QString notice = m_tickSource + QStringLiteral(": ") + line;
    if (TrayIcon && TrayIcon->isVisible())
        TrayIcon->showMessage(applicationTitle(), notice, QSystemTrayIcon::Warning);
    else
        m_ui.showNotice(applicationTitle(), notice);
}

void TFormConfigZudured::reportError(const QString &kind, const QString &text)
{
    if (m_tickSource.isEmpty())
        m_ui.showError(text);
    else
        timerError(kind, text);
}
