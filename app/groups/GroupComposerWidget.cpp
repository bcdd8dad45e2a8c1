/*
 * Shows the conversation's draft and passes input back to it. The widget keeps no draft of its
 * own: typing, the chips and the buttons call the GroupConversation, whose draft, feed and busy
 * signals all lead to one redraw that sets each control from the current state. The conversation
 * is held by reference, so it must outlive this widget.
 */
#include "app/groups/GroupComposerWidget.h"

#include "app/groups/GroupConversation.h"
#include "app/kit/Composed.h"
#include "app/kit/FormLook.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/ShowText.h"
#include "app/kit/Symbol.h"

#include <QAbstractTextDocumentLayout>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The whole chip is the remove button. It starts without text; redraw gives it a label when there
// is something to remove.
QPushButton* chip(const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(symbol(QStringLiteral("xmark.circle.fill")), QString(), parent);
    button->setObjectName(name);
    button->setFlat(true);
    return button;
}

// Room for `lines` lines of `field`'s text inside its frame.
int heightOf(const QPlainTextEdit& field, int lines)
{
    const QMargins margins = field.contentsMargins();
    // Adds the top and bottom contents margins, the document margin on both sides and two spare
    // pixels. With margins of 1, a document margin of 4 and a line spacing of 17, one line needs
    // 17 + 1 + 1 + 8 + 2 = 29 and six lines need 114.
    const int frame =
        margins.top() + margins.bottom() + int(field.document()->documentMargin() * 2) + 2;
    return field.fontMetrics().lineSpacing() * lines + frame;
}

} // namespace

GroupComposerWidget::GroupComposerWidget(GroupConversation& conversation, QWidget* parent)
    : QWidget(parent), m_conversation(conversation)
{
    setObjectName(QStringLiteral("group-composer"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 12, 10);
    m_caption = FormLook::secondary(QString());
    m_caption->setObjectName(QStringLiteral("group-composer-caption"));
    column->addWidget(m_caption);

    m_reply = chip(QStringLiteral("group-reply-chip"), this);
    connect(m_reply, &QPushButton::clicked, this,
            [this] { m_conversation.setReply(std::nullopt); });
    column->addWidget(m_reply, 0, Qt::AlignLeft);
    m_staged = chip(QStringLiteral("group-file-chip"), this);
    connect(m_staged, &QPushButton::clicked, this, [this] { m_conversation.removeStaged(); });
    column->addWidget(m_staged, 0, Qt::AlignLeft);

    auto* row = new QHBoxLayout;
    m_attach = new QToolButton(this);
    m_attach->setObjectName(QStringLiteral("group-attach"));
    m_attach->setIcon(symbol(QStringLiteral("paperclip")));
    m_attach->setToolTip(QStringLiteral("Attach file"));
    m_attach->setAccessibleName(QStringLiteral("Attach file"));
    m_attach->setAutoRaise(true);
    connect(m_attach, &QToolButton::clicked, this, &GroupComposerWidget::chooseFile);

    m_text = new MultiLineField(this);
    m_text->setObjectName(QStringLiteral("group-message"));
    m_text->setPlaceholderText(QStringLiteral("Message group"));
    m_text->setTabChangesFocus(true);
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_text->setFixedHeight(heightOf(*m_text, 1));
    // Each edit comes back through draftChanged and redraw. The round ends there because setText
    // ignores text equal to the draft's.
    connect(m_text, &QPlainTextEdit::textChanged, this,
            [this] { m_conversation.setText(m_text->toPlainText()); });
    // From one line to six, then it scrolls.
    connect(m_text->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
            m_text, [this](const QSizeF& size) {
                // The layout of a QPlainTextEdit reports its document height in lines, not pixels,
                // so it can be clamped as a line count: an empty field gets 1, nine lines get 6.
                m_text->setFixedHeight(heightOf(*m_text, std::clamp(int(size.height()), 1, 6)));
            });

    m_send = new QToolButton(this);
    m_send->setObjectName(QStringLiteral("group-send"));
    m_send->setIcon(symbol(QStringLiteral("arrow.up.circle.fill")));
    m_send->setIconSize(QSize(28, 28));
    m_send->setToolTip(QStringLiteral("Send"));
    m_send->setAccessibleName(QStringLiteral("Send"));
    m_send->setAutoRaise(true);
    connect(m_send, &QToolButton::clicked, this, [this] { m_conversation.send(); });

    row->addWidget(m_attach, 0, Qt::AlignBottom);
    row->addWidget(m_text, 1);
    row->addWidget(m_send, 0, Qt::AlignBottom);
    column->addLayout(row);

    connect(&m_conversation, &GroupConversation::draftChanged, this, &GroupComposerWidget::redraw);
    // The caption shows the room's agent mode, which arrives with the feed, so a feed change has
    // to redraw too.
    connect(&m_conversation, &GroupConversation::feedChanged, this, &GroupComposerWidget::redraw);
    connect(&m_conversation, &GroupConversation::busyChanged, this, &GroupComposerWidget::redraw);
    redraw();
}

// Sets every control from the conversation's current state, so it may run at any time and in any
// order with the other signals. A hidden chip keeps its old label, which is replaced before the
// chip is shown with a new reply or file.
void GroupComposerWidget::redraw()
{
    const GroupDraft& draft = m_conversation.draft();
    const QString mode =
        m_conversation.room().text(QStringLiteral("effectiveMode"), QStringLiteral("off"));
    m_caption->setText(QStringLiteral("Shared with project members · Agent mode ") + mode);
    m_reply->setVisible(draft.reply().has_value());
    if (draft.reply())
        m_reply->setText(FormLook::asWritten(composed(
            QStringLiteral("Reply to %1 · Remove"),
            {draft.reply()->text(QStringLiteral("senderName"), QStringLiteral("member"))})));
    m_staged->setVisible(draft.staged().has_value());
    if (draft.staged())
        m_staged->setText(FormLook::asWritten(composed(
            QStringLiteral("%1 · Remove"), {draft.staged()->text(QStringLiteral("name"))})));
    showText(*m_text, draft.text());
    // Disabling the composer disables its children with it. The two calls below still record each
    // button's own state, which takes effect once the composer is enabled again.
    setEnabled(!m_conversation.busy());
    // A draft holds one staged file, so another can be chosen only after the first is removed or
    // sent.
    m_attach->setEnabled(!draft.staged().has_value());
    m_send->setEnabled(draft.sendable());
}

void GroupComposerWidget::chooseFile()
{
    auto* dialog = new QFileDialog(window(), QStringLiteral("Attach file"));
    dialog->setObjectName(QStringLiteral("group-file-chooser"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The dialog belongs to the window and deletes itself on closing, so no pointer to it is kept.
    // The connection below has this widget as its context and ends if the composer goes first.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& path) { m_conversation.attach(path); });
    // open() returns at once; the chosen path arrives later through fileSelected, and cancelling
    // attaches nothing.
    dialog->open();
}
