/*
 * Supplies the desktop side of three interfaces: opening a URL, choosing a folder, and asking
 * whether to quit with an unsaved change. Callers reach each through its system() function, which
 * returns one shared object. The two questions are coroutines: they build a dialog, open it
 * without blocking, suspend until it has finished and read the answer from it. The coroutine owns
 * the dialog, which is destroyed when it returns.
 */
#include "app/kit/PlainMessageBox.h"
#include "app/thismac/FolderChooser.h"
#include "app/thismac/QuitAlert.h"
#include "app/thismac/UrlOpener.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <memory>
#include <qcorosignal.h>

namespace {

class DesktopUrlOpener final : public UrlOpener
{
public:
    // True means the desktop accepted the URL, not that a page has loaded.
    bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

QString chooserMessage()
{
    return QStringLiteral("Choose a folder Velquarin Voda may work in. App control and Tavro "
                          "stay off until you turn them on.");
}

QString addFolderLabel()
{
    return QStringLiteral("Add folder");
}

std::unique_ptr<QFileDialog> folderDialog()
{
    auto dialog = std::make_unique<QFileDialog>();
    dialog->setObjectName(QStringLiteral("choose-folder"));
    dialog->setWindowTitle(chooserMessage());
    dialog->setFileMode(QFileDialog::Directory);
    // Takes effect only in Directory mode, which is set just above.
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, addFolderLabel());
    dialog->setWindowModality(Qt::ApplicationModal);
    return dialog;
}

class DialogFolderChooser final : public FolderChooser
{
public:
    QCoro::Task<std::optional<QString>> chooseFolder() override
    {
        const std::unique_ptr<QFileDialog> dialog = folderDialog();
        QFileDialog* shown = dialog.get();
        shown->open();
        // open returns at once, and nothing goes back to the event loop before the wait is set up,
        // so finished can't slip by.
        auto finished = qCoro(shown, &QDialog::finished);
        const int result = co_await std::move(finished);
        const QStringList chosen = shown->selectedFiles();
        // selectedFiles can name a folder even after a cancel, so the result has to be checked as
        // well; the empty check keeps first() off an empty list.
        if (result != QDialog::Accepted || chosen.isEmpty())
            co_return std::nullopt;
        co_return chosen.first();
    }
};

QString unsavedTitle()
{
    return QStringLiteral("A folder change was not saved");
}

QString unsavedMessage()
{
    return QStringLiteral(
        "What you turned off or forgot on this computer is off now, but could not be "
        "saved, so it may count again when the app starts: ");
}

std::unique_ptr<QMessageBox> unsavedAlert(const QString& failure)
{
    auto box = std::make_unique<QMessageBox>();
    box->setObjectName(QStringLiteral("quit-unsaved"));
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Velquarin Voda"));
    box->setText(unsavedTitle());
    box->setInformativeText(unsavedMessage() + failure);
    // The failure is the host's text.
    makePlain(*box);
    QPushButton* stay = box->addButton(QStringLiteral("Don't Quit"), QMessageBox::RejectRole);
    stay->setObjectName(QStringLiteral("dont-quit"));
    QPushButton* quit = box->addButton(QStringLiteral("Quit Anyway"), QMessageBox::AcceptRole);
    quit->setObjectName(QStringLiteral("quit-anyway"));
    // Enter and Escape both land on staying, so quitting has to be chosen on purpose.
    box->setDefaultButton(stay);
    box->setEscapeButton(stay);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

class MessageBoxQuitAlert final : public QuitAlert
{
public:
    QCoro::Task<bool> quitAnyway(QString failure) override
    {
        const std::unique_ptr<QMessageBox> box = unsavedAlert(failure);
        QMessageBox* shown = box.get();
        shown->open();
        auto finished = qCoro(shown, &QDialog::finished);
        co_await std::move(finished);
        // With buttons of the box's own making the finished code does not say which was pressed,
        // so the clicked button decides; none, or any but quit-anyway, means stay.
        const auto* clicked = shown->clickedButton();
        co_return clicked && clicked->objectName() == QLatin1String("quit-anyway");
    }
};

} // namespace

QuitAlert& QuitAlert::system()
{
    // Made on the first call and kept until the program exits, so callers may hold on to the
    // reference.
    static MessageBoxQuitAlert alert;
    return alert;
}

UrlOpener& UrlOpener::system()
{
    static DesktopUrlOpener opener;
    return opener;
}

FolderChooser& FolderChooser::system()
{
    static DialogFolderChooser chooser;
    return chooser;
}
