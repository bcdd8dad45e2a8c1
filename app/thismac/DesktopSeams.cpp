#include "app/thismac/FolderChooser.h"
#include "app/thismac/UrlOpener.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QPointer>
#include <QUrl>
#include <memory>
#include <qcorosignal.h>

namespace {

class DesktopUrlOpener final : public UrlOpener
{
public:
    void open(const QUrl& url) override { QDesktopServices::openUrl(url); }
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
        auto finished = qCoro(shown, &QDialog::finished);
        const int result = co_await std::move(finished);
        const QStringList chosen = shown->selectedFiles();
        if (result != QDialog::Accepted || chosen.isEmpty())
            co_return std::nullopt;
        co_return chosen.first();
    }
};

} // namespace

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
