/*
 * Shows a local HTML manual in a text browser with two buttons below it. ShowManual loads a path
 * and remembers it, and the browser button passes that remembered path to the UI services, which
 * are held by reference and must outlive the window.
 */
#include "dialogs/HelpWindow.h"

#include "common/CloseKeys.h"
#include "common/UiServices.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

THelpWindow::THelpWindow(UiServices &ui, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_ui(ui)
{
    setObjectName(QStringLiteral("FormHelp"));
    setWindowTitle(QStringLiteral("Help"));

    TextBrowserHelp = new QTextBrowser(this);
    TextBrowserHelp->setObjectName(QStringLiteral("TextBrowserHelp"));
    TextBrowserHelp->setOpenExternalLinks(true);

    ButtonBrowser = new QPushButton(QStringLiteral("Open in &browser"), this);
    ButtonBrowser->setObjectName(QStringLiteral("ButtonBrowser"));
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("ButtonClose"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonBrowser);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TextBrowserHelp, 1);
    layout->addLayout(buttons);
    resize(720, 640);

    // The path is read at the click, so the button opens the manual last given to ShowManual, not
    // a page reached through its links.
    connect(ButtonBrowser, &QPushButton::clicked, this, [this] { m_ui.openDocument(m_path); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    closekeys::add(*this);
}

void THelpWindow::ShowManual(const QString &path)
{
    m_path = path;
    TextBrowserHelp->setSource(QUrl::fromLocalFile(path));
    TextBrowserHelp->home();
    // show() alone would leave an already open window behind the others.
    show();
    raise();
    activateWindow();
}
