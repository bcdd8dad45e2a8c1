#include "app/library/TextEditorPresenting.h"

#include "app/kit/NavigationStack.h"
#include "app/kit/ScreenActivity.h"
#include "app/kit/SheetHost.h"
#include "app/library/TextFileEditor.h"
#include "app/library/TextFileEditorWidget.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <memory>

namespace {

bool holdsOpen(const TextFileEditor& editor)
{
    return editor.dirty() || editor.activity().busy();
}

} // namespace

void copyPlainText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

void presentTextEditor(QWidget* over, TextEditorRequest request)
{
    auto host = std::make_shared<QPointer<SheetHost>>();
    request.dismiss = [host] {
        if (*host)
            (*host)->dismiss();
    };
    request.copy = copyPlainText;
    auto* page = new TextFileEditorWidget(std::move(request));
    *host = SheetHost::present(page, page->editor().title(), over ? over->window() : nullptr);
    SheetHost* shown = *host;
    shown->setMinimumSize(560, 480);
    const TextFileEditor* editor = &page->editor();
    QObject::connect(page, &TextFileEditorWidget::titleChanged, shown, &QWidget::setWindowTitle);
    QObject::connect(editor, &TextFileEditor::changed, shown,
                     [shown, editor] { shown->setBusy(holdsOpen(*editor)); });
}

void pushTextEditor(NavigationStack& stack, TextEditorRequest request)
{
    const QPointer<NavigationStack> shown(&stack);
    auto page = std::make_shared<QPointer<QWidget>>();
    request.dismiss = [shown, page] {
        if (shown && *page)
            shown->back();
    };
    request.copy = copyPlainText;
    auto* editor = new TextFileEditorWidget(std::move(request));
    *page = editor;
    stack.push(editor, editor->editor().title());
    const TextFileEditor* behaviour = &editor->editor();
    // Retitling enables "Back" again, so the hold is set after it.
    const auto follow = [shown, editor, behaviour] {
        shown->setTitle(editor, behaviour->title());
        shown->setBackEnabled(!holdsOpen(*behaviour));
    };
    QObject::connect(behaviour, &TextFileEditor::changed, editor, follow);
}
