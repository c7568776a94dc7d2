#pragma once

#include "common/UiServices.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>

// UiServices for tests: records every box shown and answers every question
// and dialog from what the test queued. An unqueued question answers No,
// an unqueued file dialog is cancelled, an unqueued modal dialog is
// rejected; each shows up in the records, so a test can check it.
class TestUi : public UiServices {
public:
    struct Box { QPoint at; QString title; QString text; };

    QStringList errors;              // standard error boxes
    QList<Box> messages;             // information and error boxes at a place
    QStringList errorIconTexts;      // those of them that carry the error icon
    QList<Answer> threeWayAnswers;   // queued Yes/No/Cancel answers
    QStringList notices;             // notices that block nothing
    QList<Box> questions;            // Yes/No questions asked
    QStringList lossQuestions;       // those of them asked before changes are lost
    QList<bool> answers;             // queued answers to questions
    QStringList openAnswers;         // queued open-dialog paths ("" cancels)
    QStringList saveAnswers;         // queued save-dialog paths ("" cancels)
    QList<FileDialogRequest> fileRequests;
    // Queued handlers for modal dialogs: each gets the dialog and returns
    // its result code.
    QList<std::function<int(QDialog &)>> dialogHandlers;
    QStringList dialogTitles;
    QList<std::function<bool(QFont &, QColor &)>> fontAnswers;
    QStringList openedDocuments;
    // Progress dialogs: the real one is shown, its titles and labels noted.
    QStringList progressTitles;
    QStringList progressLabels;
    // With boxLingerMs set, an error box at a place keeps the event loop
    // running that long, as a real box waits for its OK; the labels of
    // progress dialogs seen over it meanwhile are noted.
    int boxLingerMs = 0;
    QStringList progressOverBoxes;

    void showError(const QString &text) override { errors << text; }
    void showMessage(const QPoint &at, const QString &title, const QString &text) override
    {
        messages << Box{at, title, text};
    }
    void showErrorAt(const QPoint &at, const QString &title, const QString &text) override
    {
        errorIconTexts << text;
        showMessage(at, title, text);
        linger();
    }
    Answer question(const QPoint &at, const QString &title, const QString &text) override
    {
        if (threeWayAnswers.isEmpty())
            return UiServices::question(at, title, text);
        questions << Box{at, title, text};
        return threeWayAnswers.takeFirst();
    }
    void showNotice(const QString &, const QString &text) override { notices << text; }
    bool confirm(const QPoint &at, const QString &title, const QString &text) override
    {
        questions << Box{at, title, text};
        return !answers.isEmpty() && answers.takeFirst();
    }
    bool confirmLoss(const QPoint &at, const QString &title, const QString &text) override
    {
        lossQuestions << text;
        return confirm(at, title, text);
    }
    bool openFile(FileDialogRequest &request) override { return answerFile(request, openAnswers); }
    bool saveFile(FileDialogRequest &request) override { return answerFile(request, saveAnswers); }
    bool chooseFont(QFont &font, QColor &color) override
    {
        return !fontAnswers.isEmpty() && fontAnswers.takeFirst()(font, color);
    }
    int execDialog(QDialog &dialog) override
    {
        dialogTitles << dialog.windowTitle();
        if (dialogHandlers.isEmpty())
            return QDialog::Rejected;
        return dialogHandlers.takeFirst()(dialog);
    }
    bool openDocument(const QString &path) override
    {
        openedDocuments << path;
        return true;
    }
    std::unique_ptr<ProgressView> startProgress(QWidget *parent, const QString &title, int total) override;

private:
    void linger();
    bool answerFile(FileDialogRequest &request, QStringList &queue)
    {
        fileRequests << request;
        if (queue.isEmpty())
            return false;
        request.chosenPath = queue.takeFirst();
        return !request.chosenPath.isEmpty();
    }
};
