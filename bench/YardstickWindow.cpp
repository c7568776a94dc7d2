// The yardstick of the start-up figures: a Qt Widgets program that shows
// what every window of its kind shows, and little more: a menu bar, a text
// memo with a line in it and a status bar with a message. Built by the same
// build as the tool.

#include "window/StartupProbe.h"

#include <QApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    for (const char *title : {"&File", "&Edit", "&Help"}) {
        QMenu *menu = window.menuBar()->addMenu(QString::fromLatin1(title));
        menu->addAction(QStringLiteral("&Open..."));
        menu->addAction(QStringLiteral("E&xit"));
    }
    auto *memo = new QPlainTextEdit(&window);
    memo->setReadOnly(true);
    memo->appendPlainText(QStringLiteral("Ready."));
    window.setCentralWidget(memo);
    window.statusBar()->showMessage(QStringLiteral("Not connected"));
    // The minimum size settled before the window exists, as the tool does;
    // the offscreen platform warns of a later change.
    window.layout()->activate();
    window.show();
    installStartupProbe();
    return app.exec();
}
