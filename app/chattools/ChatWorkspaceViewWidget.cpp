/*
 * Draws the workspace sheet: a file link that fits the chat, a link to the chat tools and, if the
 * request supplies one, a web button. The file link pushes a screen made by the request onto the
 * sheet's own navigation stack. The tools link only sets a flag on the ChatWorkspaceView; its
 * changed signal then runs followTools, which opens the tools as a sheet of their own. When that
 * sheet finishes, the flag is reset, which makes the link ready for the next click.
 */
#include "app/chattools/ChatWorkspaceViewWidget.h"

#include "app/chattools/ChatToolsViewWidget.h"
#include "app/chattools/ChatWorkspaceView.h"
#include "app/kit/FormLook.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/SheetHost.h"
#include "app/kit/Symbol.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds a row with an icon, a text that takes the spare width and an arrow at the end, all laid
// on one button. The name is handed to RowLook::rowButton.
QPushButton* linkRow(const QString& name, const QString& symbolName, const QString& text)
{
    QBoxLayout* lines = nullptr;
    QPushButton* row = RowLook::rowButton(name, lines);
    row->setMinimumHeight(36);
    auto* line = new QHBoxLayout;
    auto* icon = new QLabel;
    showSymbol(*icon, symbolName, 16);
    line->addWidget(icon);
    line->addWidget(FormLook::plain(text), 1);
    line->addWidget(new QLabel(QStringLiteral("\u203A")));
    // Lets clicks on the icon, text and arrow fall through to the button beneath. Each item of
    // this line must be a widget: for a spacer or a nested layout, widget() would return null.
    for (int index = 0; index < line->count(); ++index)
        line->itemAt(index)->widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
    lines->addLayout(line);
    return row;
}

} // namespace

// m_request is declared before m_view and so is filled first; the view is built from the chat in
// the stored request, as the parameter has been moved from by then.
ChatWorkspaceViewWidget::ChatWorkspaceViewWidget(ChatWorkspaceRequest request, QWidget* parent)
    : QWidget(parent), m_request(std::move(request)),
      m_view(new ChatWorkspaceView(m_request.tools.chat, this)), m_stack(new NavigationStack)
{
    setObjectName(QStringLiteral("chat-workspace"));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);

    QBoxLayout* links = nullptr;
    column->addWidget(FormLook::section(QString(), links));
    // Chosen once at construction, which is enough because the chat record held by the view does
    // not change.
    switch (m_view->fileLink()) {
    case ChatWorkspaceView::FileLink::sessionFiles: {
        QPushButton* row = linkRow(QStringLiteral("chat-session-files"),
                                   QStringLiteral("doc.text.magnifyingglass"),
                                   QStringLiteral("Files and changes"));
        connect(row, &QPushButton::clicked, this, &ChatWorkspaceViewWidget::openFiles);
        links->addWidget(row);
        break;
    }
    case ChatWorkspaceView::FileLink::workspaceFiles: {
        QPushButton* row = linkRow(QStringLiteral("chat-workspace-files"), QStringLiteral("folder"),
                                   QStringLiteral("Workspace files and editor"));
        connect(row, &QPushButton::clicked, this, &ChatWorkspaceViewWidget::openFiles);
        links->addWidget(row);
        break;
    }
    case ChatWorkspaceView::FileLink::none:
        break;
    }
    QPushButton* tools =
        linkRow(QStringLiteral("chat-workspace-tools"), QStringLiteral("checklist"),
                QStringLiteral("Goals, workers and checks"));
    // Only sets the flag; followTools does the opening when changed arrives.
    connect(tools, &QPushButton::clicked, m_view, [this] { m_view->setTools(true); });
    links->addWidget(tools);
    QLabel* footer =
        FormLook::caption(QStringLiteral("Visuals the assistant draws show in the conversation."));
    footer->setObjectName(QStringLiteral("chat-workspace-footer"));
    column->addWidget(footer);

    // Without a web button the whole section is left out, so no empty box shows.
    if (m_request.webButton) {
        QBoxLayout* web = nullptr;
        column->addWidget(FormLook::section(QString(), web));
        web->addWidget(m_request.webButton(m_view->page()), 0, Qt::AlignLeft);
    }
    column->addStretch(1);

    QLayout* toolbar = m_stack->toolbar()->layout();
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("chat-workspace-done"));
    connect(done, &QPushButton::clicked, this, [this] {
        if (m_request.tools.close)
            m_request.tools.close();
    });
    toolbar->addWidget(done);

    m_stack->push(scrolling(page), m_view->title());
    fillWith(this, m_stack);
    connect(m_view, &ChatWorkspaceView::changed, this, &ChatWorkspaceViewWidget::followTools);
}

// Serves both file links and asks fileLink() again to tell which factory and title apply. A
// request without that factory opens nothing.
void ChatWorkspaceViewWidget::openFiles()
{
    const bool session = m_view->fileLink() == ChatWorkspaceView::FileLink::sessionFiles;
    const ChatWorkspaceRequest::Pushed& make =
        session ? m_request.sessionFiles : m_request.workspaceFiles;
    if (!make)
        return;
    // The screen may keep the callback longer than the stack lives, so the callback holds a
    // QPointer and does nothing once the stack is gone.
    const QPointer<NavigationStack> stack(m_stack);
    QWidget* screen = make([stack] {
        if (stack)
            stack->back();
    });
    m_stack->push(screen, session ? QStringLiteral("Files and changes")
                                  : QStringLiteral("Files and transfers"));
}

// The chat tools open over this sheet; closing them only brings this sheet back.
void ChatWorkspaceViewWidget::followTools()
{
    // The reset to false below also emits changed and comes back here, where the first test ends
    // it. The second keeps one tools sheet at a time.
    if (m_view->tools() && !m_tools) {
        ChatToolsRequest tools = m_request.tools;
        // The tools widget needs its close callback before the sheet around it exists. The shared
        // pointer is therefore captured empty and filled once present() returns the sheet.
        auto host = std::make_shared<QPointer<SheetHost>>();
        tools.close = [host] {
            if (*host)
                (*host)->dismiss();
        };
        *host = SheetHost::present(new ChatToolsViewWidget(std::move(tools)),
                                   QStringLiteral("Chat tools"), window(), QSize(520, 480));
        m_tools = *host;
        // Runs however the sheet is closed. Without the reset, the next setTools(true) would count
        // as no change and the link would stop working.
        connect(m_tools, &QDialog::finished, m_view, [this] {
            m_tools = nullptr;
            m_view->setTools(false);
        });
    }
}
