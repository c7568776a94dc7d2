/*
 * Puts questions, messages, file, font and colour choices and progress to the user through Qt
 * widgets, and turns the outcomes into plain values for the caller. Boxes that get a topLeft run
 * through runBoxAt; both file dialogs run through runFileDialog, which reports back in the request
 * itself. These calls block until the user answers, while showNotice, openDocument and
 * startProgress return without waiting for a window to close.
 */
#include "common/UiServices.h"

#include "common/ScreenFit.h"
#include "common/AppInfo.h"
#include "image/ImageFiles.h"
#include "window/ProgressDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QColorDialog>
#include <QMessageBox>
#include <QUrl>

namespace {

// The screen correction works on the place set by move, so it has to come second. The result is
// the pressed standard button as an int, which callers compare with QMessageBox values.
int runBoxAt(QMessageBox &box, const QPoint &topLeft)
{
    box.move(topLeft);
    screenfit::keepOnScreen(box);
    return box.exec();
}

// On false the request is unchanged; on true it holds the path and the index of the filter in use,
// so a caller that keeps the request starts with the same filter next time.
bool runFileDialog(FileDialogRequest &request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(nullptr, request.title, request.folder);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    dialog.setNameFilters(request.filters);
    // An index outside the list, such as -1, leaves the dialog on its own initial filter.
    if (request.filterIndex >= 0 && request.filterIndex < request.filters.size())
        dialog.selectNameFilter(request.filters.at(request.filterIndex));
    if (mode == QFileDialog::AcceptSave) {
        // A name typed without extension gets the selected filter's, before
        // the dialog asks about overwriting.
        const auto followFilter = [&dialog](const QString &filter) {
            dialog.setDefaultSuffix(FilterExtension(filter).mid(1));
        };
        // The direct call covers the filter selected so far, the connection covers later changes
        // by the user. It must follow selectNameFilter, or the suffix would belong to the wrong
        // filter.
        followFilter(dialog.selectedNameFilter());
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followFilter);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    request.chosenPath = dialog.selectedFiles().constFirst();
    request.filterIndex = int(request.filters.indexOf(dialog.selectedNameFilter()));
    return true;
}

} // namespace

void WidgetUi::showError(const QString &text)
{
    QMessageBox::critical(QApplication::activeWindow(), applicationTitle(), text);
}

void WidgetUi::showMessage(const QPoint &topLeft, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok);
    runBoxAt(box, topLeft);
}

void WidgetUi::showErrorAt(const QPoint &topLeft, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    runBoxAt(box, topLeft);
}

UiServices::Answer WidgetUi::question(const QPoint &topLeft, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    // Escape or closing the box arrives here as Cancel, so a dismissed question is never taken for
    // a No.
    switch (runBoxAt(box, topLeft)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

void WidgetUi::showNotice(const QString &title, const QString &text)
{
    // The box has no parent and outlives this call, so it lives on the heap and WA_DeleteOnClose
    // frees it. A local box would vanish as soon as the function returned.
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

bool WidgetUi::confirm(const QPoint &topLeft, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
    return runBoxAt(box, topLeft) == QMessageBox::Yes;
}

bool WidgetUi::confirmLoss(const QPoint &topLeft, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::Cancel);
    // Enter and Escape both land on Cancel, so going ahead takes a deliberate Yes.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return runBoxAt(box, topLeft) == QMessageBox::Yes;
}

bool WidgetUi::confirmOverwrite(const QPoint &topLeft, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return runBoxAt(box, topLeft) == QMessageBox::Yes;
}

bool WidgetUi::openFile(FileDialogRequest &request)
{
    return runFileDialog(request, QFileDialog::AcceptOpen);
}

bool WidgetUi::saveFile(FileDialogRequest &request)
{
    return runFileDialog(request, QFileDialog::AcceptSave);
}

bool WidgetUi::chooseFont(QFont &font, QColor &color)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, nullptr, QStringLiteral("Font"));
    if (!ok)
        return false;
    // Cancelling the colour step yields an invalid colour: the new font is still taken, the old
    // colour stays and the result is true. Cancelling the font step changes neither.
    const QColor chosenColor = QColorDialog::getColor(color, nullptr, QStringLiteral("Color"));
    font = chosen;
    if (chosenColor.isValid())
        color = chosenColor;
    return true;
}

int WidgetUi::execDialog(QDialog &dialog)
{
    return dialog.exec();
}

bool WidgetUi::openDocument(const QString &path)
{
    // True means the desktop accepted the request, not that a program managed to show the
    // document.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

std::unique_ptr<ProgressView> WidgetUi::startProgress(QWidget *parent, const QString &title, int total)
{
    return std::make_unique<ProgressDialog>(parent, title, total);
}
