/*
 * Lays out the sheet's controls once and afterwards only shows, hides and refills them. Typing
 * goes to m_view through setAddress(), the buttons call its open() and cancel(), and its changed()
 * signal brings control back to redraw(). The state lives in m_view, so redraw() can run at any
 * time and in any number. It never writes to the address field, so typing cannot loop back or move
 * the cursor.
 */
#include "app/conversation/links/LinkViewWidget.h"

#include "app/kit/MultiLineField.h"
#include "app/kit/PageHold.h"
#include "app/kit/Tone.h"
#include "app/workspace/Workspace.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* redLine(const QString& name)
{
    auto* label = new QLabel;
    label->setObjectName(name);
    // Plain text shows a message as it is, even if it contains characters that look like markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setTone(*label, Tone::failure);
    return label;
}

QLabel* footnote(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont small = label->font();
    // The size follows the label's own font: 10 points become 8.5.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    label->setFont(small);
    return label;
}

} // namespace

LinkViewWidget::LinkViewWidget(Workspace& workspace, LinkView::Finish finish, QString address,
                               QWidget* parent)
    : QWidget(parent), m_view(workspace.api(), workspace.chatList(), workspace.drafts(),
                              std::move(finish), std::move(address))
{
    setObjectName(QStringLiteral("open-link"));
    setWindowTitle(QStringLiteral("Open link"));
    auto* outer = new QVBoxLayout(this);

    auto* toolbar = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("link-cancel"));
    toolbar->addWidget(m_cancel);
    toolbar->addStretch();
    outer->addLayout(toolbar);

    // Everything but Cancel sits in this one widget, so redraw() can disable the whole form with a
    // single call.
    m_form = new QWidget;
    auto* column = new QVBoxLayout(m_form);
    column->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_form);

    auto* linkSection = new QGroupBox(QStringLiteral("Conversation link"));
    auto* linkColumn = new QVBoxLayout(linkSection);
    // The starting address is set before textChanged is connected, so it causes no call to
    // setAddress(); m_view already has it.
    m_address = new MultiLineField(m_view.address());
    m_address->setObjectName(QStringLiteral("link-address"));
    m_address->setPlaceholderText(QStringLiteral("Paste a chat or draft link"));
    // Tab moves on to the next control instead of typing a tab into the link.
    m_address->setTabChangesFocus(true);
    const int line = m_address->fontMetrics().lineSpacing();
    m_address->setMinimumHeight(line + 12);
    // The field may grow from one line to four: with a line spacing of 17 pixels that is 29 to 80
    // pixels.
    m_address->setMaximumHeight(4 * line + 12);
    linkColumn->addWidget(m_address);
    auto* server = footnote(m_view.server());
    server->setObjectName(QStringLiteral("link-origin"));
    server->setForegroundRole(QPalette::PlaceholderText);
    linkColumn->addWidget(server);
    m_invalid = redLine(QStringLiteral("link-invalid"));
    // This text never changes; redraw() only switches its visibility.
    m_invalid->setText(QStringLiteral("Use a link from this server."));
    linkColumn->addWidget(m_invalid);
    column->addWidget(linkSection);

    m_review = new QGroupBox(QStringLiteral("Review draft"));
    m_review->setObjectName(QStringLiteral("link-review"));
    auto* review = new QFormLayout(m_review);
    m_draftText = new QLabel;
    m_draftText->setObjectName(QStringLiteral("link-draft-text"));
    m_draftText->setTextFormat(Qt::PlainText);
    m_draftText->setWordWrap(true);
    m_draftText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    review->addRow(m_draftText);
    m_model = new QLabel;
    m_model->setObjectName(QStringLiteral("link-model"));
    m_model->setTextFormat(Qt::PlainText);
    review->addRow(QStringLiteral("Model"), m_model);
    m_reasoningTitle = new QLabel(QStringLiteral("Reasoning"));
    m_reasoning = new QLabel;
    m_reasoning->setObjectName(QStringLiteral("link-reasoning"));
    m_reasoning->setTextFormat(Qt::PlainText);
    review->addRow(m_reasoningTitle, m_reasoning);
    review->addRow(footnote(QStringLiteral(
        "This creates a personal chat. Your draft stays on this device until you send it.")));
    m_create = new QPushButton(QStringLiteral("Create chat with draft"));
    m_create->setObjectName(QStringLiteral("link-create"));
    review->addRow(m_create);
    column->addWidget(m_review);

    m_open = new QPushButton(QStringLiteral("Open conversation"));
    m_open->setObjectName(QStringLiteral("link-open"));
    column->addWidget(m_open, 0, Qt::AlignLeft);

    m_problem = redLine(QStringLiteral("link-problem"));
    column->addWidget(m_problem);
    m_busy = new QProgressBar;
    m_busy->setObjectName(QStringLiteral("link-busy"));
    // An equal minimum and maximum of 0 makes the bar show activity without a percentage.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    column->addWidget(m_busy);
    outer->addStretch();

    // With m_view as the context, the connection ends when m_view is destroyed. That happens
    // before the child widgets go, so a late text change cannot reach a dead view.
    connect(m_address, &QPlainTextEdit::textChanged, &m_view,
            [this] { m_view.setAddress(m_address->toPlainText()); });
    connect(m_cancel, &QPushButton::clicked, &m_view, &LinkView::cancel);
    // Both buttons call the same open(), which picks the action from the link itself; redraw()
    // shows at most one of them.
    connect(m_create, &QPushButton::clicked, &m_view, &LinkView::open);
    connect(m_open, &QPushButton::clicked, &m_view, &LinkView::open);
    connect(&m_view, &LinkView::changed, this, &LinkViewWidget::redraw);
    // Closed while its request runs, the sheet would leave a new chat unopened and without
    // its draft.
    PageHold::of(this).follow(&m_view.activity());
    // Nothing has been signalled yet, so the first state has to be drawn by hand.
    redraw();
}

// Three cases follow from the parsed link: none hides both actions, a draft shows the review group
// with its create button, and another link shows only the open button.
void LinkViewWidget::redraw()
{
    const std::optional<ChatLink> link = m_view.link();
    m_invalid->setVisible(m_view.invalid());
    m_review->setVisible(link && link->isDraft());
    m_open->setVisible(link && !link->isDraft());
    // Without a draft the old texts are left alone, since their group is hidden.
    if (link && link->isDraft()) {
        m_draftText->setText(link->text());
        m_model->setText(m_view.model());
        const std::optional<QString> reasoning = m_view.reasoning();
        // The title and the value hide together; otherwise a model without reasoning would leave a
        // lone "Reasoning" label.
        m_reasoningTitle->setVisible(reasoning.has_value());
        m_reasoning->setVisible(reasoning.has_value());
        m_reasoning->setText(reasoning.value_or(QString()));
    }
    m_problem->setVisible(m_view.problem().has_value());
    m_problem->setText(m_view.problem().value_or(QString()));
    m_busy->setVisible(m_view.busy());
    m_form->setEnabled(!m_view.busy());
    // Cancel is outside m_form and needs its own call. LinkView::cancel() ignores a click while
    // busy anyway.
    m_cancel->setEnabled(!m_view.busy());
}
