#pragma once

#include <QWidget>

class QPushButton;
class QTextBrowser;
class UiServices;

// The operator's manual in a window of the tool: links inside the manual
// move within it, links to the web go to the desktop's browser, and a
// button hands the whole manual to the browser.
class THelpWindow : public QWidget {
    Q_OBJECT

public:
    THelpWindow(UiServices &ui, QWidget *parent = nullptr);

    // Shows the manual at the given path from its start.
    void ShowManual(const QString &path);
    const QString &ManualPath() const { return m_path; }

    QTextBrowser *TextBrowserHelp = nullptr;
    QPushButton *ButtonBrowser = nullptr;

private:
    UiServices &m_ui;
    QString m_path;
};
