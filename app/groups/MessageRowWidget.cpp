/*
 * Builds the widgets of one message row once, in the constructor, from its own copy of the
 * message. The message's form decides the layout: a single line for deleted and service messages,
 * or a full post assembled by buildPost(), header() and actionMenu(). Clicks are passed to the
 * shared GroupConversation, which does the work. Controls that must wait for it are collected in
 * m_idleOnly, and followBusy() switches them whenever the conversation's busy state changes.
 */
#include "app/groups/MessageRowWidget.h"

#include "app/groups/GroupConversation.h"
#include "app/groups/MessageRow.h"
#include "app/kit/ClampedLabel.h"
#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/SelectableText.h"
#include "app/kit/Symbol.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel* small(const QString& text, QWidget* parent)
{
    auto* label = FormLook::plain(text, parent);
    label->setFont(Look::scaled(label->font(), 0.85));
    Look::makeSecondary(*label);
    return label;
}

} // namespace

MessageRowWidget::MessageRowWidget(GroupConversation& conversation, Record message, QWidget* parent)
    : QWidget(parent), m_conversation(conversation), m_message(std::move(message))
{
    setObjectName(QStringLiteral("message-") + m_message.id());
    // Connected before the controls exist, which is fine because each control also reads busy()
    // when it is created. Deleted and service rows leave m_idleOnly empty, so the signal changes
    // nothing there.
    connect(&m_conversation, &GroupConversation::busyChanged, this, &MessageRowWidget::followBusy);
    // Becomes the row's layout at once; buildPost() fetches it again through layout().
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    switch (MessageRow::form(m_message)) {
    case MessageRow::Form::deleted: {
        auto* deleted = FormLook::plain(QStringLiteral("Message deleted"), this);
        // font() cannot be changed in place, so a copy is altered and set back.
        QFont italic = deleted->font();
        italic.setItalic(true);
        deleted->setFont(italic);
        Look::makeSecondary(*deleted);
        column->addWidget(deleted);
        return;
    }
    case MessageRow::Form::service:
        column->addWidget(small(MessageRow::serviceText(m_message), this));
        return;
    case MessageRow::Form::normal:
        buildPost();
        return;
    }
}

// Adds the parts from top to bottom: header, quote, body, unverified mark, files, thread button.
// All but the header are left out when the message has nothing for them.
void MessageRowWidget::buildPost()
{
    // Holds because the constructor installs a QVBoxLayout before calling this. Another layout
    // type there would make the cast invalid.
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->addWidget(header());

    // Tests whether there is a quote, not whether its text is empty: a reply to a message that is
    // not loaded still gets its line.
    if (const std::optional<QString> quoted = MessageRow::quote(m_message, m_conversation.feed())) {
        auto* line = new QHBoxLayout;
        auto* arrow = new QLabel(this);
        showSymbol(*arrow, QStringLiteral("arrowshape.turn.up.left"), 12);
        auto* text = new ClampedLabel(2, false, this);
        text->setObjectName(QStringLiteral("message-quote"));
        text->setText(*quoted);
        text->setFont(Look::scaled(text->font(), 0.85));
        Look::makeSecondary(*text);
        line->addWidget(arrow, 0, Qt::AlignTop);
        line->addWidget(text, 1);
        column->addLayout(line);
    }

    const QString body = m_message.text(QStringLiteral("body"));
    if (!body.isEmpty()) {
        // Created without a parent here; adding it to the column makes it a child of the row.
        SelectableText* text = FormLook::selectable(body);
        text->setObjectName(QStringLiteral("message-body"));
        column->addWidget(text);
    }

    if (m_message.flag(QStringLiteral("unverified"))) {
        auto* unverified = new QLabel(this);
        unverified->setObjectName(QStringLiteral("message-unverified"));
        auto* line = new QHBoxLayout;
        showSymbol(*unverified, QStringLiteral("exclamationmark.triangle"), 14);
        line->addWidget(unverified);
        line->addWidget(FormLook::plain(QStringLiteral("Unverified result"), this));
        line->addStretch(1);
        column->addLayout(line);
    }

    // Read once for the starting state of the file buttons; later changes reach them through
    // followBusy().
    const bool busy = m_conversation.busy();
    const QList<Record> files = m_message.records(QStringLiteral("files"));
    for (qsizetype index = 0; index < files.size(); ++index) {
        auto* button = new QPushButton(symbol(QStringLiteral("arrow.down.circle")),
                                       MessageRow::fileLabel(files[index]), this);
        // Numbered by position, from "message-file-0", so several files in one message keep
        // distinct names.
        button->setObjectName(QStringLiteral("message-file-") + QString::number(index));
        button->setEnabled(!busy);
        m_idleOnly.push_back(button);
        // The file's record is copied into the handler, since the files list is gone once this
        // method returns.
        connect(button, &QPushButton::clicked, this,
                [this, file = files[index]] { m_conversation.save(file); });
        column->addWidget(button, 0, Qt::AlignLeft);
    }

    const QString thread = m_message.object(QStringLiteral("thread")).id();
    // An absent thread object has no id, so the button appears just for messages that have a
    // thread. It is not put in m_idleOnly and stays usable while an action runs.
    if (!thread.isEmpty()) {
        auto* view = new QPushButton(QStringLiteral("View thread"), this);
        view->setObjectName(QStringLiteral("view-thread"));
        Look::makeBorderless(*view);
        connect(view, &QPushButton::clicked, this,
                [this, thread] { m_conversation.openThread(thread); });
        column->addWidget(view, 0, Qt::AlignLeft);
    }
}

// Puts name, pin and edited mark on the left; the stretch before the menu button pushes it to the
// right edge.
QWidget* MessageRowWidget::header()
{
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    auto* name = FormLook::plain(MessageRow::sender(m_message), line);
    name->setFont(Look::scaled(name->font(), 1.0, QFont::DemiBold));
    row->addWidget(name);
    if (m_message.flag(QStringLiteral("pinned"))) {
        auto* pin = new QLabel(line);
        pin->setObjectName(QStringLiteral("message-pinned"));
        showSymbol(*pin, QStringLiteral("pin.fill"), 12);
        pin->setAccessibleName(QStringLiteral("Pinned"));
        pin->setToolTip(QStringLiteral("Pinned"));
        row->addWidget(pin);
    }
    if (!m_message.text(QStringLiteral("editedAt")).isEmpty())
        row->addWidget(small(QStringLiteral("Edited"), line));
    row->addStretch(1);
    row->addWidget(actionMenu());
    return line;
}

// Asks the conversation once, while the row is being built, which actions this message offers. The
// menu is not refreshed afterwards, so a change in the message or its permissions shows up only in
// a newly built row.
QWidget* MessageRowWidget::actionMenu()
{
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("message-actions"));
    button->setIcon(symbol(QStringLiteral("ellipsis")));
    button->setToolTip(QStringLiteral("Message actions"));
    button->setAccessibleName(QStringLiteral("Message actions"));
    button->setAutoRaise(true);
    // Opens the menu on a plain press, as the button has no action of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setEnabled(!m_conversation.busy());
    m_idleOnly.push_back(button);
    // The button is the parent because setMenu() does not take ownership; the menu is deleted with
    // it.
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("message-menu"));
    const GroupConversation::MessageActions offered = m_conversation.actions(m_message);
    // act is auto because each handler below is a lambda with its own type. With the menu as
    // context, the connections end when it is destroyed.
    const auto item = [menu](const QString& text, const QString& name, auto act) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        QObject::connect(action, &QAction::triggered, menu, act);
    };
    // The handlers capture the conversation and a copy of the message instead of this, so they
    // read nothing from the row while the action runs.
    GroupConversation& conversation = m_conversation;
    const Record message = m_message;
    if (offered.reply)
        item(QStringLiteral("Reply"), QStringLiteral("message-reply"),
             [&conversation, message] { conversation.setReply(message); });
    if (offered.startThread)
        item(QStringLiteral("Start thread"), QStringLiteral("message-start-thread"),
             [&conversation, message] { conversation.startThread(message); });
    // One handler serves both directions; just the label depends on whether the message is pinned
    // now.
    if (offered.pin)
        item(offered.pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"),
             QStringLiteral("message-pin"),
             [&conversation, message] { conversation.pin(message); });
    if (offered.edit)
        item(QStringLiteral("Edit"), QStringLiteral("message-edit"),
             [&conversation, message] { conversation.startEdit(message); });
    if (offered.remove)
        item(QStringLiteral("Delete"), QStringLiteral("message-delete"),
             [&conversation, message] { conversation.askDelete(message); });
    // Needs no request: the body goes straight from the copied record to the clipboard.
    if (offered.share)
        item(QStringLiteral("Copy text"), QStringLiteral("message-share"), [message] {
            QGuiApplication::clipboard()->setText(message.text(QStringLiteral("body")));
        });
    button->setMenu(menu);
    return button;
}

void MessageRowWidget::followBusy()
{
    // The pointers are plain, which holds because the controls are children of the row and are not
    // removed during its life.
    for (QWidget* control : m_idleOnly)
        control->setEnabled(!m_conversation.busy());
}
