/*
 * Lays out a demo session as a scrolling column of messages over a composer bar, and redraws it
 * from the session's rules whenever the workspace changes. Text typed in the composer goes to the
 * workspace as the draft; sending goes through the same rules, and the result comes back through
 * redraw. Message blocks are kept and only new ones are added while the list grows at its end.
 * Scrolling to a new message takes two steps: showMessages remembers the block, and follow moves
 * the view once the scroll range has changed.
 */
#include "app/demo/SessionViewWidget.h"

#include "app/demo/PatchView.h"
#include "app/demo/WorkspaceView.h"
#include "app/kit/Look.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/Symbol.h"
#include "app/kit/Tone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using VelquarinClient::Message;
using VelquarinClient::Session;

namespace {

// The widest the messages get; the composer's width is derived from it too.
constexpr int columnWidth = 740;

// Each call makes a label owned by the given parent, so callers only have to place it.
QLabel* iconLabel(const QString& name, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    showSymbol(*label, name, size);
    return label;
}

// "New session": what an empty session shows instead of messages.
QWidget* emptyState(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 40, 0, 40);
    layout->setSpacing(8);
    layout->addWidget(iconLabel(QStringLiteral("terminal"), 40, panel), 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("New session"), panel);
    title->setFont(Look::scaled(panel->font(), 1.4, QFont::DemiBold));
    layout->addWidget(title, 0, Qt::AlignHCenter);
    auto* text = new QLabel(QStringLiteral("Try the composer. This demo keeps messages in this "
                                           "window and runs no commands."),
                            panel);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    Look::makeSecondary(*text);
    layout->addWidget(text);
    return panel;
}

} // namespace

SessionViewWidget::SessionViewWidget(WorkspaceView& workspace, QUuid session, QWidget* parent)
    : QWidget(parent), m_view(workspace, session)
{
    setObjectName(QStringLiteral("session-view"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("session-scroll"));
    // Makes the page take the width of the view, which the labels need in order to wrap instead of
    // running past the edge.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Text wraps in the column; only a patch scrolls sideways, inside itself.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(20, 20, 20, 20);
    m_column = new QWidget(page);
    m_column->setMaximumWidth(columnWidth);
    // The column takes the width first, and the stretches share what is left beyond its maximum.
    // On a page 1040 wide, the margins leave 1000, so the column gets 740 and each side 130.
    centring->addStretch(0);
    centring->addWidget(m_column, 1, Qt::AlignTop);
    centring->addStretch(0);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);

    auto* header = new QHBoxLayout;
    m_branch = new QLabel(m_column);
    m_branch->setFont(Look::monospace(font(), 0.85));
    Look::makeSecondary(*m_branch);
    auto* offline = new QLabel(QStringLiteral("Offline demo"), m_column);
    offline->setFont(Look::scaled(font(), 0.85, QFont::Medium));
    Look::makeSecondary(*offline);
    header->addWidget(m_branch);
    header->addStretch(1);
    header->addWidget(iconLabel(QStringLiteral("network.slash"), 14, m_column));
    header->addWidget(offline);
    column->addLayout(header);

    m_empty = emptyState(m_column);
    column->addWidget(m_empty);
    // Messages have a layout of their own, so blocks can be added or cleared without touching the
    // header above or the button below.
    m_messages = new QVBoxLayout;
    m_messages->setSpacing(22);
    column->addLayout(m_messages);

    m_suggest = new QPushButton(symbol(QStringLiteral("testtube.2")),
                                QStringLiteral("Suggest a test"), m_column);
    m_suggest->setObjectName(QStringLiteral("suggest-test"));
    m_suggest->setMinimumHeight(30);
    column->addWidget(m_suggest, 0, Qt::AlignLeft);
    // Takes up spare height, so that a short session stays at the top.
    column->addStretch(1);
    m_scroll->setWidget(page);
    layout->addWidget(m_scroll, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet(QStringLiteral("color: rgba(127, 127, 127, 0.3);"));
    layout->addWidget(divider);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("composer-bar"));
    bar->setAutoFillBackground(true);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 10, 16, 10);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_composer = new MultiLineField(bar);
    m_composer->setObjectName(QStringLiteral("composer"));
    m_composer->setPlaceholderText(QStringLiteral("Message this demo"));
    // The 52 is the send button's 44 plus the row's spacing of 8, so the field and the button
    // together are as wide as the message column: 688 + 52 = 740.
    m_composer->setMaximumWidth(columnWidth - 52);
    m_composer->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: rgba(127, 127, 127, 0.12); border: none;"
                       " border-radius: 14px; padding: 6px 8px; }"));
    m_send = new QToolButton(bar);
    m_send->setObjectName(QStringLiteral("send-message"));
    m_send->setAccessibleName(QStringLiteral("Send message"));
    m_send->setToolTip(QStringLiteral("Send message"));
    m_send->setText(QStringLiteral("\u2191"));
    m_send->setFixedSize(44, 44);
    m_send->setCursor(Qt::PointingHandCursor);
    // The margin of 6 leaves 44 - 12 = 32 pixels to paint, and a radius of 16 makes that a circle,
    // while the whole 44 by 44 square still takes clicks.
    m_send->setStyleSheet(QStringLiteral(
        "QToolButton { background: #5856d6; color: white; border: none; border-radius: 16px;"
        " font-size: 20px; font-weight: bold; margin: 6px; }"
        "QToolButton:disabled { background: rgba(127, 127, 127, 0.35); }"));
    row->addWidget(m_composer, 1, Qt::AlignBottom);
    row->addWidget(m_send, 0, Qt::AlignBottom);
    barLayout->addStretch(0);
    barLayout->addLayout(row, 1);
    barLayout->addStretch(0);
    layout->addWidget(bar);

    auto* sendShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // The shortcut clicks the button instead of sending by itself, so it does nothing while the
    // button is disabled.
    connect(sendShortcut, &QShortcut::activated, m_send, &QToolButton::click);
    connect(m_send, &QToolButton::clicked, this, [this] {
        if (m_view.canSend())
            m_view.send();
    });
    connect(m_suggest, &QPushButton::clicked, this, [this] { m_view.suggestTest(); });
    // The draft is stored on each edit, as the workspace's copy is what sending and the enabled
    // states are based on.
    connect(m_composer, &QPlainTextEdit::textChanged, this, [this] {
        m_view.setDraft(m_composer->toPlainText());
        fitComposer();
    });
    connect(&workspace, &WorkspaceView::workspaceChanged, this, &SessionViewWidget::redraw);
    // New blocks get their height only when the layout has run, and the range changes as a result;
    // scrolling any earlier would aim at the old height.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &SessionViewWidget::follow);
    redraw();
    // Filling in a stored draft already fits the field through textChanged, but an empty draft
    // causes no such signal, so the first height is set here.
    fitComposer();
}

void SessionViewWidget::redraw()
{
    // One copy of the session serves the title, the branch and the messages, so they agree with
    // each other.
    const Session session = m_view.session();
    setWindowTitle(session.title);
    m_branch->setText(QStringLiteral("\u2387 ") + session.branch);
    m_empty->setVisible(m_view.showsEmptyState());
    showMessages(session);
    m_suggest->setVisible(m_view.offersTest());
    m_suggest->setEnabled(m_view.canSuggestTest());
    const QString draft = m_view.draft();
    // The composer's own edits come back here as the same text. Setting it again would move the
    // cursor to the start and clear the undo history, so only a different draft is written, such
    // as one changed by the workspace.
    if (m_composer->toPlainText() != draft)
        m_composer->setPlainText(draft);
    m_send->setEnabled(m_view.canSend());
}

// Brings the blocks in line with the session by comparing message ids, not texts. If a and b are
// shown and the session holds a, b and c, only c is built; if it holds a and c, the list is
// cleared and both are built.
void SessionViewWidget::showMessages(const Session& session)
{
    QList<QUuid> ids;
    for (const Message& message : session.messages)
        ids.append(message.id);
    if (ids == m_shown)
        return;
    const bool first = !m_drawn;
    m_drawn = true;
    // Messages are only ever appended; anything else starts the list over.
    if (ids.mid(0, m_shown.size()) != m_shown) {
        // An item taken from the layout belongs to the caller, and deleting it does not delete its
        // widget, so each is deleted by itself.
        while (QLayoutItem* item = m_messages->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // Clearing the ids makes the loop below start again from the first message.
        m_shown.clear();
    }
    // Stays null when no block is added, for instance when the list became empty, and then nothing
    // is followed.
    QWidget* last = nullptr;
    for (qsizetype index = m_shown.size(); index < ids.size(); ++index) {
        last = block(session, index);
        m_messages->addWidget(last);
    }
    m_shown = ids;
    // Nothing scrolls when the screen first shows; an added message is followed once the
    // content has its new height.
    if (last && !first)
        m_follow = last;
}

// Scrolls just far enough to show the end of the block that showMessages remembered.
void SessionViewWidget::follow()
{
    if (!m_follow)
        return;
    QWidget* last = m_follow;
    // Cleared at once, so that later range changes, from resizing the window for instance, do not
    // move the view away from what the person is reading.
    m_follow = nullptr;
    const int bottom = last->mapTo(m_scroll->widget(), QPoint(0, last->height())).y();
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // Only ever scrolls down. With the block's end at 1500 and a view 600 high the target is 900:
    // a bar at 700 moves there, and one at 950 stays.
    bar->setValue(std::max(bar->value(), bottom - m_scroll->viewport()->height()));
}

// Builds the widget for one message: an author line, the text, and the sample patch where the
// rules place it. Blocks are not updated later, so what depends on the session is decided when the
// block is made.
QWidget* SessionViewWidget::block(const Session& session, qsizetype index)
{
    const Message& message = session.messages.at(index);
    const bool mine = message.author == Message::Author::user;
    auto* block = new QWidget(m_column);
    block->setObjectName(QStringLiteral("message-") + QString::number(index));
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* author = new QHBoxLayout;
    author->setSpacing(6);
    author->addWidget(
        iconLabel(mine ? QStringLiteral("person") : QStringLiteral("terminal.fill"), 16, block));
    auto* name = new QLabel(mine ? QStringLiteral("You") : QStringLiteral("Velquarin Voda"), block);
    name->setFont(Look::scaled(font(), 0.95, QFont::DemiBold));
    if (mine) {
        Look::makeSecondary(*name);
    } else {
        setTone(*name, Tone::accent);
    }
    author->addWidget(name);
    author->addStretch(1);
    layout->addLayout(author);

    auto* text = new QLabel(message.text, block);
    // Messages can hold whatever was typed, so markup in them is shown as written.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(text);

    if (m_view.showsPatchUnder(index)) {
        layout->addSpacing(6);
        // The change is optional; reading it is allowed here because showsPatchUnder is true only
        // for a session that has one.
        layout->addWidget(new PatchView(*session.change, block));
    }
    return block;
}

void SessionViewWidget::fitComposer()
{
    // One to five lines; longer text scrolls inside the field.
    const QFontMetrics metrics(m_composer->font());
    int lines = 0;
    // Counts the lines as drawn, so a long paragraph that wraps into three counts as three. A
    // block that has not been laid out yet counts as one.
    for (QTextBlock line = m_composer->document()->begin(); line.isValid(); line = line.next())
        lines += line.layout() && line.layout()->lineCount() > 0 ? line.layout()->lineCount() : 1;
    lines = std::clamp(lines, 1, 5);
    // At a line spacing of 17, three lines give 3 * 17 + 24 = 75 pixels, and seven lines are held
    // to five, which gives 109.
    m_composer->setFixedHeight(lines * metrics.lineSpacing() + 24);
}
