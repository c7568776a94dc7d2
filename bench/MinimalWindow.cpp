// The earlier yardstick of the start-up figures (the "minimal" ones, kept so
// that they compare with their history): a Qt Widgets program that shows
// one empty main window, built by the same build as the tool.

#include "window/StartupProbe.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.show();
    installStartupProbe();
    return app.exec();
}
