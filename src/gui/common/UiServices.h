#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>

class QDialog;
class QWidget;

// The progress of a command that may take a while, as the operator sees it.
class ProgressView {
public:
    virtual ~ProgressView() = default;
    // The step under way and the units done of the total.
    virtual void setProgress(const QString &label, int value) = 0;
    // The operator chose Cancel (or pressed Escape in the dialog).
    virtual bool canceled() const = 0;
    // The command ends after the step under way: says so at once.
    virtual void stopping() = 0;
    // The command failed and an error box follows: the view goes, and
    // stays away for the rest of the command, so that nothing covers the
    // box or comes after it.
    virtual void withdraw() = 0;
};

// A file dialog request: what the command asks for, and the operator's answer.
struct FileDialogRequest {
    QString title;
    QStringList filters;        // "Bin file (*.bin)", ...
    int filterIndex = 0;        // selected filter, from 0
    QString folder;             // initial folder
    QString chosenPath;         // filled when the operator confirmed
};

// Everything the operator sees in a box or answers in a dialog goes through
// this interface, so that the same handlers run in tests with answers given
// by the test. WidgetUi is the real implementation.
class UiServices {
public:
    virtual ~UiServices() = default;

    // The application's standard error box: the text, one OK button, the
    // application title as the box's title.
    virtual void showError(const QString &text) = 0;
    // An information box with one OK button at a screen position.
    virtual void showMessage(const QPoint &topLeft, const QString &title, const QString &text) = 0;
    // An error box (error icon, one OK button) at a screen position.
    virtual void showErrorAt(const QPoint &topLeft, const QString &title, const QString &text)
    {
        showMessage(topLeft, title, text);
    }
    // A notice that blocks nothing: shown, and the caller goes on at once.
    virtual void showNotice(const QString &title, const QString &text) = 0;
    // A Yes/No question at a screen position; true for Yes.
    virtual bool confirm(const QPoint &topLeft, const QString &title, const QString &text) = 0;
    // A Yes/Cancel question before changes are lost, Cancel the default;
    // true for Yes.
    virtual bool confirmLoss(const QPoint &topLeft, const QString &title, const QString &text)
    {
        return confirm(topLeft, title, text);
    }
    // A Yes/No question whose default is No: Return or Escape keeps what
    // is there. True for Yes.
    virtual bool confirmOverwrite(const QPoint &topLeft, const QString &title, const QString &text)
    {
        return confirm(topLeft, title, text);
    }
    // A Yes/No/Cancel question at a screen position.
    enum class Answer { Yes, No, Cancel };
    virtual Answer question(const QPoint &topLeft, const QString &title, const QString &text)
    {
        return confirm(topLeft, title, text) ? Answer::Yes : Answer::No;
    }
    virtual bool openFile(FileDialogRequest &request) = 0;
    virtual bool saveFile(FileDialogRequest &request) = 0;
    // Font dialog preset with font and colour; true when confirmed.
    virtual bool chooseFont(QFont &font, QColor &color) = 0;
    // Runs a modal dialog or editor form and returns its result code.
    virtual int execDialog(QDialog &dialog) = 0;
    // Hands a file to the desktop's viewer.
    virtual bool openDocument(const QString &path) = 0;
    // A progress dialog over `parent` for a command of `total` units; it
    // appears only when the command still runs after a moment, and goes
    // when the returned view is destroyed.
    virtual std::unique_ptr<ProgressView> startProgress(QWidget *parent, const QString &title, int total) = 0;
};

class WidgetUi : public UiServices {
public:
    void showError(const QString &text) override;
    void showMessage(const QPoint &topLeft, const QString &title, const QString &text) override;
    void showErrorAt(const QPoint &topLeft, const QString &title, const QString &text) override;
    void showNotice(const QString &title, const QString &text) override;
    bool confirm(const QPoint &topLeft, const QString &title, const QString &text) override;
    bool confirmLoss(const QPoint &topLeft, const QString &title, const QString &text) override;
    bool confirmOverwrite(const QPoint &topLeft, const QString &title, const QString &text) override;
    Answer question(const QPoint &topLeft, const QString &title, const QString &text) override;
    bool openFile(FileDialogRequest &request) override;
    bool saveFile(FileDialogRequest &request) override;
    bool chooseFont(QFont &font, QColor &color) override;
    int execDialog(QDialog &dialog) override;
    bool openDocument(const QString &path) override;
    std::unique_ptr<ProgressView> startProgress(QWidget *parent, const QString &title, int total) override;
};
