#include "window/FormConfigZudured.h"

#include "common/ScreenFit.h"
#include "common/AppInfo.h"
#include "device/LinkCheck.h"
#include "dialogs/FCommSetup.h"
#include "dialogs/FormAbout.h"
#include "dialogs/HelpFile.h"
#include "dialogs/HelpWindow.h"
#include "window/TrayStandIn.h"
#include "common/UiServices.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {
// The notification area shows at most 63 characters of a tip.
constexpr int kTipLength = 63;
} // namespace

void TFormConfigZudured::connectShell()
{
    const QString tip = applicationTitle().left(kTipLength);
    TrayIcon = new QSystemTrayIcon(windowIcon(), this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    TrayIcon->setToolTip(tip);
    // The platform pops the menu up at the cursor on a right click; other
    // clicks on the icon, a left click included, do nothing.
    TrayIcon->setContextMenu(PopupMenuTry);
    TrayStandIn = new TTrayStandIn(PopupMenuTry, windowIcon(), tip);
    // A window of its own, so that hiding the main window leaves it shown.
    connect(this, &QObject::destroyed, TrayStandIn, [standIn = TrayStandIn] { delete standIn; });
    connect(TrayStandIn, &TTrayStandIn::closeRequested, this, [this] { runGuarded([this] { MShowClick(); }); });

    onTriggered(MHide, &TFormConfigZudured::MHideClick);
    onTriggered(MShow, &TFormConfigZudured::MShowClick);
    onTriggered(MHelp1, &TFormConfigZudured::MHelp1Click);
    onTriggered(MAbout, &TFormConfigZudured::MAboutClick);
    onTriggered(MComm, &TFormConfigZudured::MCommClick);
}

void TFormConfigZudured::stopHelp()
{
    // A compiled help file went to the desktop's viewer, which is not ours
    // to close; the manual's own window is.
    if (FormHelp)
        FormHelp->close();
}

void TFormConfigZudured::EnterTrayMode()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        TrayIcon->show();
    else
        TrayStandIn->show();
    MHide->setChecked(true);
    Config.HiddenToTray = true;
    hide();
    TimerOSD->start();
    // Also run by start-up, where an error must not end the program.
    onTimerOSD();
}

void TFormConfigZudured::MHideClick()
{
    // The entry's mark has just been toggled: set before means tray mode is on.
    if (!MHide->isChecked()) {
        MHide->setChecked(true);
        return;
    }
    EnterTrayMode();
}

void TFormConfigZudured::MShowClick()
{
    TrayIcon->hide();
    TrayStandIn->hide();
    Config.HiddenToTray = false;
    show();
    MHide->setChecked(false);
    TimerOSD->stop();
}

void TFormConfigZudured::MHelp1Click()
{
    // Looked for on disk when first asked for, not at every start.
    if (HelpFolder.isEmpty())
        HelpFolder = helpFolderOf(QCoreApplication::applicationDirPath());
    const QString path = helpFilePath(HelpFolder);
    if (!QFileInfo(path).isFile()) {
        m_ui.showError(QStringLiteral("Cannot open the help file ") + path);
        return;
    }
    // Only the HTML manual can be shown here; the compiled help file goes
    // to the desktop's viewer.
    if (!isHtmlManual(path)) {
        if (!m_ui.openDocument(path))
            m_ui.showError(QStringLiteral("Cannot open the help file ") + path);
        return;
    }
    if (!FormHelp) {
        FormHelp = new THelpWindow(m_ui, this);
        screenfit::keepOnScreen(*FormHelp);
    }
    FormHelp->ShowManual(path);
}

void TFormConfigZudured::MAboutClick()
{
    if (!FormAbout) {
        FormAbout = new TFormAbout(this);
        screenfit::keepOnScreen(*FormAbout);
    }
    const QRect main = frameGeometry();
    FormAbout->move(main.left() + main.width() / 2 - TFormAbout::kWidth,
                    main.top() + main.height() / 2 - TFormAbout::kHeight);
    FormAbout->SetConfigNumber(Config.ConfigNumber);
    m_ui.execDialog(*FormAbout);
}

TFCommSetup &TFormConfigZudured::commSetupDialog()
{
    if (!FCommSetup) {
        FCommSetup = new TFCommSetup(m_ui, this);
        screenfit::keepOnScreen(*FCommSetup);
        FCommSetup->PortSource = SystemPorts;
        FCommSetup->TestLink = [this](const TCommSetup &setup) {
            // The dialog can be opened while an operation waits for the
            // display: its port is taken until that ends.
            if (Link.LinkBusy())
                return QStringLiteral("Another device operation is running; test again when it has ended.");
            return checkLink(setup).text;
        };
    }
    return *FCommSetup;
}

void TFormConfigZudured::MCommClick()
{
    commSetupDialog().FillFrom(CommSetup);
    FCommSetup->move(pos() + QPoint(20, 20));
    if (m_ui.execDialog(*FCommSetup) != QDialog::Accepted)
        return;
    FCommSetup->StoreInto(CommSetup);
    AddStatusLine(commSetupLine(CommSetup));
    refreshLinkStatus();
}
