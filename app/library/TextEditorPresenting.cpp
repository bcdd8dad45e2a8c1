/*
 * Builds the text editor page, gives it the system clipboard and a way to close itself, and shows
 * it as a sheet or on a navigation stack. In both cases the closing callback is made before there
 * is anything to close, so it reads a shared pointer that is filled in afterwards.
 */
#include "app/library/TextEditorPresenting.h"

#include "app/kit/NavigationStack.h"
#include "app/kit/SheetHost.h"
#include "app/library/TextFileEditor.h"
#include "app/library/TextFileEditorWidget.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <memory>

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
        // The QPointer turns null once the sheet is deleted, so a late dismiss does nothing.
        if (*host)
            (*host)->dismiss();
    };
    request.copy = copyPlainText;
    auto* page = new TextFileEditorWidget(std::move(request));
    *host = SheetHost::present(page, page->editor().title(), over ? over->window() : nullptr,
                               QSize(560, 480));
    SheetHost* shown = *host;
    QObject::connect(page, &TextFileEditorWidget::titleChanged, shown, &QWidget::setWindowTitle);
}

void pushTextEditor(NavigationStack& stack, TextEditorRequest request)
{
    const QPointer<NavigationStack> shown(&stack);
    auto page = std::make_shared<QPointer<QWidget>>();
    request.dismiss = [shown, page] {
        // Goes back only while both the stack and the editor page still exist.
        if (shown && *page)
            shown->back();
    };
    request.copy = copyPlainText;
    auto* editor = new TextFileEditorWidget(std::move(request));
    *page = editor;
    stack.push(editor, editor->editor().title());
    QObject::connect(editor, &TextFileEditorWidget::titleChanged, &stack,
                     [&stack, editor](const QString& title) { stack.setTitle(editor, title); });
}
