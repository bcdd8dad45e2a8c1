/*
 * Lays out one chat's screen from top to bottom and keeps it in step with m_view, which holds the
 * state. Clicks and menu entries call m_view, and its signals come back here: changed leads to
 * redraw(), which reads the shown values again, while a choice, a preview or a requested sheet
 * opens a dialog over the screen. When such a dialog finishes, the choice, preview or workspace
 * sheet behind it is cleared in m_view, so state and window end together. Sheets are built by the
 * screen registry and shown through present().
 */
#include "app/conversation/ConversationViewWidget.h"

#include "app/conversation/ChatSheets.h"

#include "app/conversation/ComposerWidget.h"
#include "app/conversation/ConversationSheetRequest.h"
#include "app/conversation/TranscriptViewWidget.h"
#include "app/conversation/VodaControlBarWidget.h"
#include "app/conversation/attachments/ImagePreview.h"
#include "app/conversation/questions/QuestionViewWidget.h"
#include "app/kit/ClampedLabel.h"
#include "app/kit/Look.h"
#include "app/kit/PlainAction.h"
#include "app/kit/PlainMessageBox.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/kit/Symbol.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace {

// The label serves as text, tool tip and accessible name alike. Text beside the icon keeps the
// button readable when the icon cannot be found.
QToolButton* toolbarButton(const QString& name, const QString& label, const QString& symbolName,
                           QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(label);
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setIcon(symbol(symbolName));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// Builds the widgets first, connects them next and draws last, since redraw() writes to nearly all
// of them and must not run before they exist. The signals only tell of later changes, so the two
// calls at the end pick up what already holds, including a workspace sheet that is open for this
// chat.
ConversationViewWidget::ConversationViewWidget(Workspace& workspace, ChatSheets& sheets,
                                               QString chatId, const ScreenRegistry& screens,
                                               QWidget* parent)
    : QWidget(parent), m_workspace(workspace),
      m_view(ChatParts::of(workspace), sheets, std::move(chatId)), m_screens(screens)
{
    setObjectName(QStringLiteral("conversation-view"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(12, 6, 8, 6);
    m_title = new ClampedLabel(1, false, this);
    m_title->setObjectName(QStringLiteral("conversation-title"));
    m_title->setFont(Look::scaled(font(), 1.1, QFont::DemiBold));
    toolbar->addWidget(m_title, 1);
    m_stop =
        toolbarButton(QStringLiteral("stop-chat"), tr("Stop"), QStringLiteral("stop.circle"), this);
    toolbar->addWidget(m_stop);
    m_files = toolbarButton(QStringLiteral("files-and-changes"), tr("Files and changes"),
                            QStringLiteral("doc.text.magnifyingglass"), this);
    toolbar->addWidget(m_files);
    m_actions = toolbarButton(QStringLiteral("chat-actions"), tr("Chat actions"),
                              QStringLiteral("ellipsis.circle"), this);
    // A press opens the menu at once; the button has no action of its own.
    m_actions->setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(m_actions);
    m_menu->setObjectName(QStringLiteral("chat-actions-menu"));
    m_actions->setMenu(m_menu);
    toolbar->addWidget(m_actions);
    layout->addLayout(toolbar);

    // The bar, the transcript and the composer are handed m_view itself and so share one state. As
    // child widgets they are destroyed in the QWidget destructor, after the member m_view, so
    // their own destructors must not use it.
    m_vodaBar = new VodaControlBarWidget(m_view, this);
    layout->addWidget(m_vodaBar);

    m_connection = new QWidget(this);
    m_connection->setObjectName(QStringLiteral("connection-state"));
    auto* connection = new QHBoxLayout(m_connection);
    connection->setContentsMargins(12, 4, 12, 4);
    m_connectionIcon = new QLabel(m_connection);
    m_connectionText = new QLabel(m_connection);
    m_connectionText->setFont(Look::scaled(font(), 0.85));
    Look::makeSecondary(*m_connectionText);
    connection->addWidget(m_connectionIcon);
    connection->addWidget(m_connectionText);
    connection->addStretch(1);
    layout->addWidget(m_connection);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("chat-status"));
    // Plain text keeps a status that contains markup characters from being read as rich text.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setFont(Look::scaled(font(), 0.85));
    m_status->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_status);

    m_transcript = new TranscriptViewWidget(m_view, this);
    // The only stretch in this column, so the transcript takes the height left over by the other
    // rows and gives it back when one of them appears.
    layout->addWidget(m_transcript, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet(QStringLiteral("color: rgba(127, 127, 127, 0.3);"));
    layout->addWidget(divider);

    // The composer and the notice are lasting pages, so the composer keeps its widget state while
    // something else stands in its place. The question page is added and deleted by showLower().
    m_lower = new QStackedWidget(this);
    m_composer = new ComposerWidget(m_view, m_lower);
    m_lower->addWidget(m_composer);
    m_notice = new QWidget(m_lower);
    m_notice->setObjectName(QStringLiteral("read-only-notice"));
    auto* notice = new QVBoxLayout(m_notice);
    notice->setSpacing(6);
    m_reason = new QLabel(m_notice);
    m_reason->setObjectName(QStringLiteral("read-only-reason"));
    m_reason->setTextFormat(Qt::PlainText);
    m_reason->setWordWrap(true);
    m_reason->setAlignment(Qt::AlignHCenter);
    notice->addWidget(m_reason);
    auto* web = new QLabel(m_notice);
    web->setObjectName(QStringLiteral("open-on-web"));
    web->setTextFormat(Qt::RichText);
    // The href is a mere placeholder that makes the label emit linkActivated; the handler ignores
    // it and asks for the address at the click. The translated text is escaped because the label
    // reads it as rich text.
    web->setText(QStringLiteral("<a href=\"web\">%1</a>")
                     .arg(tr("Open in Velquarin on the web").toHtmlEscaped()));
    connect(web, &QLabel::linkActivated, this,
            [this] { QDesktopServices::openUrl(m_view.webLink()); });
    notice->addWidget(web, 0, Qt::AlignHCenter);
    m_lower->addWidget(m_notice);
    layout->addWidget(m_lower);

    connect(m_stop, &QToolButton::clicked, this, [this] { m_view.stop(); });
    connect(m_files, &QToolButton::clicked, this, [this] { m_view.openInspector(); });
    // Filled each time it is about to open, so the entries follow the state at that moment and
    // redraw() need not touch them.
    connect(m_menu, &QMenu::aboutToShow, this, &ConversationViewWidget::fillMenu);
    connect(&m_view, &ConversationView::changed, this, &ConversationViewWidget::redraw);
    connect(&m_view, &ConversationView::choiceChanged, this, &ConversationViewWidget::askChoice);
    connect(&m_view, &ConversationView::previewChanged, this, &ConversationViewWidget::showPreview);
    connect(&m_view, &ConversationView::settingsRequested, this,
            [this] { Q_EMIT settingsRequested(m_view.chat()); });
    // The empty last argument means that closing this sheet has nothing to report back, unlike the
    // workspace sheets below.
    connect(&m_view, &ConversationView::chatToolsRequested, this, [this] {
        present(ConversationSheetRequest::chatTools(), tr("Chat tools and workers"), {});
    });
    connect(&m_view, &ConversationView::inspectorRequested, this, [this] {
        present(ConversationSheetRequest::fileInspector(), tr("Files and changes"), {});
    });
    // ChatSheets names the chat a sheet is open for, so the slot compares ids before it shows
    // anything here.
    connect(&sheets, &ChatSheets::changed, this, &ConversationViewWidget::showWorkspaceSheets);
    redraw();
    showWorkspaceSheets();
}

// Reads the values afresh instead of being told what changed, so it can run at any time and as
// often as needed. It runs for streamed frames too: keep it cheap and free of side effects on
// m_view.
void ConversationViewWidget::redraw()
{
    const QString title = m_view.title();
    m_title->setText(title);
    setWindowTitle(title);
    m_stop->setVisible(m_view.showsStop());
    m_stop->setEnabled(m_view.stopEnabled());
    m_files->setVisible(m_view.showsFilesAndChanges());
    m_vodaBar->setVisible(m_view.showsVodaBar());
    const std::optional<ConversationView::ConnectionLine> line = m_view.connectionLine();
    m_connection->setVisible(line.has_value());
    if (line) {
        m_connectionText->setText(line->text);
        // std::exchange stores the new symbol and returns the old one. With "a" stored and "b"
        // arriving it returns "a", so the icon is drawn; the next redraw gets "b" back and skips
        // it. The stored symbol outlives a hidden line, whose icon is still in the label when it
        // returns.
        if (std::exchange(m_connectionSymbol, line->symbol) != line->symbol)
            showSymbol(*m_connectionIcon, line->symbol, 14);
    }
    const QString status = m_view.status();
    m_status->setVisible(!status.isEmpty());
    m_status->setText(status);
    showLower();
}

// Puts the right page on top. A question's view is kept through redraws as long as the question's
// id stays the same, so its widget state survives them; changed content under the same id does not
// rebuild it.
void ConversationViewWidget::showLower()
{
    switch (m_view.lower()) {
    case ConversationView::Lower::Question: {
        const Record question = m_view.question();
        // A new question gets a fresh view.
        if (!m_question || question.id() != m_questionId) {
            // Deleting a widget also takes it out of the stack, and deleting null does nothing,
            // which covers the first question.
            delete m_question;
            m_questionId = question.id();
            m_question = new QuestionViewWidget(m_view.parts().openChat, m_view.parts().alerts,
                                                m_view.chat(), question, m_lower);
            m_lower->addWidget(m_question);
        }
        m_lower->setCurrentWidget(m_question);
        // Leaves before the clean-up below, which would delete the page just shown.
        return;
    }
    case ConversationView::Lower::Composer:
        m_lower->setCurrentWidget(m_composer);
        break;
    case ConversationView::Lower::Notice:
        m_reason->setText(m_view.readOnlyReason());
        m_lower->setCurrentWidget(m_notice);
        break;
    }
    // Reached with the composer or the notice already on top, so the page deleted is not the one
    // in view. Pointer and id are reset together: a stale pointer would be deleted again on the
    // next redraw, and the same question coming back gets a new view.
    delete m_question;
    m_question = nullptr;
    m_questionId.clear();
}

// Starts from an empty menu, because entries left from the last opening would otherwise pile up.
// The model and the harness come first as disabled entries, there to be read and not chosen.
void ConversationViewWidget::fillMenu()
{
    m_menu->clear();
    addPlainAction(*m_menu, m_view.model())->setEnabled(false);
    addPlainAction(*m_menu, m_view.harness())->setEnabled(false);
    if (m_view.showsChatSettings())
        m_menu->addAction(tr("Chat settings"), this, [this] { m_view.openChatSettings(); });
    m_menu->addAction(
        symbol(QStringLiteral("square.and.arrow.up")), tr("Share conversation link"), this, [this] {
            // The fully encoded form has spaces and non-ASCII characters percent-encoded, so the
            // link stays in one piece where it is pasted.
            QGuiApplication::clipboard()->setText(m_view.webLink().toString(QUrl::FullyEncoded));
        });
    if (m_view.showsFilesAndTransfers())
        m_menu->addAction(symbol(QStringLiteral("folder")), tr("Files and transfers"), this,
                          [this] { m_view.openFilesAndTransfers(); });
    m_menu->addAction(tr("Chat tools and workers"), this, [this] { m_view.openChatTools(); });
    m_menu->addAction(m_view.toolsTitle(), this, [this] { m_view.openTools(); });
    m_menu->addAction(symbol(QStringLiteral("magnifyingglass")), tr("Find in conversation"), this,
                      [this] { m_view.findInConversation(); });
    m_menu->addAction(tr("Reload conversation"), this, [this] { m_view.reload(); });
    QAction* follow = m_menu->addAction(tr("Follow new messages"));
    follow->setCheckable(true);
    follow->setChecked(m_view.follow());
    // Connected after setChecked(), so showing the present state does not itself call setFollow().
    connect(follow, &QAction::toggled, this, [this](bool on) { m_view.setFollow(on); });
}

// Asks what to do with the choice m_view holds. The signal tells of a change, not of a new choice,
// so with none held there is nothing to ask.
void ConversationViewWidget::askChoice()
{
    const std::optional<QString> choice = m_view.choice();
    if (!choice)
        return;
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("choice-dialog"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(tr("Use this choice?"));
    box->setText(tr("Use this choice?"));
    box->setInformativeText(*choice);
    makePlain(*box);
    // Append and Replace share the accept role, so the role cannot tell them apart and the handler
    // compares the button pointers instead.
    QPushButton* append = box->addButton(tr("Append"), QMessageBox::AcceptRole);
    QPushButton* replace = box->addButton(tr("Replace"), QMessageBox::AcceptRole);
    box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    append->setObjectName(QStringLiteral("choice-append"));
    replace->setObjectName(QStringLiteral("choice-replace"));
    // buttonClicked comes before finished, so the choice is used before dismissChoice() forgets
    // it. That call follows after Append and Replace too.
    connect(box, &QMessageBox::buttonClicked, this,
            [this, append, replace](QAbstractButton* button) {
                if (button == append)
                    m_view.appendChoice();
                else if (button == replace)
                    m_view.replaceChoice();
            });
    // Any other way out (Cancel, Escape, closing) only forgets the choice.
    connect(box, &QDialog::finished, this, [this] { m_view.dismissChoice(); });
    // Returns at once with the box modal to its window; the answer arrives through the connections
    // above, which must therefore be made first.
    box->open();
}

// Shows the file m_view holds for preview; without one there is nothing to open.
void ConversationViewWidget::showPreview()
{
    const std::optional<DraftFile> file = m_view.preview();
    if (!file)
        return;
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("photo-preview"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFixedSize(600, 500);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new ImagePreview(file->data(), dialog), 1);
    auto* done = new QPushButton(tr("Done"), dialog);
    layout->addWidget(done, 0, Qt::AlignHCenter);
    connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
    // Finished covers Done, Escape and closing the window alike, so the preview is cleared
    // whichever way the dialog ends.
    connect(dialog, &QDialog::finished, this, [this] { m_view.setPreview(std::nullopt); });
    dialog->open();
}

// Opens the sheets that ChatSheets marks as open for this chat. It runs on every change there, so
// the QPointers keep a second sheet from opening over the first; they turn null once the sheet is
// destroyed. It only opens: a mark that goes away does not close a sheet here.
void ConversationViewWidget::showWorkspaceSheets()
{
    const ChatSheets& sheets = m_view.sheets();
    if (sheets.toolsOpen() == m_view.chatId() && !m_toolsSheet)
        m_toolsSheet = present(ConversationSheetRequest::chatWorkspace(), m_view.toolsTitle(),
                               [this] { m_view.closeTools(); });
    if (sheets.transfersOpen() == m_view.chatId() && !m_transfersSheet) {
        m_transfersSheet = present(ConversationSheetRequest::transfers(), tr("Files and transfers"),
                                   [this] { m_view.closeTransfers(); });
    }
}

// Builds the registered screen and shows it over this widget. The optional closed callback runs
// when the sheet finishes, however that comes about.
SheetHost* ConversationViewWidget::present(const QString& screen, const QString& title,
                                           std::function<void()> closed)
{
    // The content needs a way to close its sheet before the sheet exists. The request therefore
    // captures a shared, still empty pointer, which is filled once the host is made. A dismissal
    // during make(), or after the host is destroyed, finds null and does nothing.
    auto host = std::make_shared<QPointer<SheetHost>>();
    const ConversationSheetRequest request{m_workspace, m_view.chat(), [host] {
                                               if (*host)
                                                   (*host)->dismiss();
                                           }};
    QWidget* content = m_screens.make(screen, request, nullptr);
    // The files of a session and the transfers open large enough for a file's lines.
    const bool files = screen == ConversationSheetRequest::fileInspector() ||
                       screen == ConversationSheetRequest::transfers();
    *host = SheetHost::present(content, title, this, files ? QSize(540, 520) : QSize(520, 480));
    // Calling an empty std::function throws, so one is not connected.
    if (closed)
        connect(*host, &QDialog::finished, this, std::move(closed));
    return *host;
}
