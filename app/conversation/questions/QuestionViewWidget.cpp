/*
 * Builds the widgets for one question once, in the constructor, and from then on only updates
 * their enabled state and the answer text. The kind of controls is read from the view model, and
 * each button calls straight back into it. For a typed question the field and the model keep each
 * other up to date through textChanged and answerChanged. Buttons made by addButton are collected
 * in one list, so that updateEnabled can switch them together when the chat becomes busy or idle.
 */
#include "app/conversation/questions/QuestionViewWidget.h"

#include "app/kit/FormLook.h"
#include "app/kit/MultiLineField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

QuestionViewWidget::QuestionViewWidget(OpenChat& openChat, Alerts& alerts, Record chat,
                                       Record question, QWidget* parent)
    : QScrollArea(parent), m_view(openChat, alerts, std::move(chat), std::move(question))
{
    setObjectName(QStringLiteral("question"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setMaximumHeight(230);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(10);

    auto* title = new QLabel(m_view.title());
    title->setObjectName(QStringLiteral("question-title"));
    // The title and the message come from the question, so they are shown as plain text and markup
    // in them stays visible as written.
    title->setTextFormat(Qt::PlainText);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    title->setWordWrap(true);
    column->addWidget(title);

    if (!m_view.message().isEmpty()) {
        auto* message = new QLabel(m_view.message());
        message->setObjectName(QStringLiteral("question-message"));
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(message);
    }

    switch (m_view.controls()) {
    case QuestionView::Controls::takeOver:
        column->addWidget(
            addButton(QStringLiteral("Answer myself"), QStringLiteral("question-take")));
        // The last button in the list is the one addButton has just appended, so each connect has
        // to come before the next addButton call.
        connect(m_buttons.last(), &QPushButton::clicked, &m_view, &QuestionView::takeOver);
        break;
    case QuestionView::Controls::confirm: {
        auto* row = new QHBoxLayout;
        row->addWidget(addButton(QStringLiteral("Yes"), QStringLiteral("question-yes")));
        connect(m_buttons.last(), &QPushButton::clicked, &m_view, [this] { m_view.confirm(true); });
        row->addWidget(addButton(QStringLiteral("No"), QStringLiteral("question-no")));
        connect(m_buttons.last(), &QPushButton::clicked, &m_view,
                [this] { m_view.confirm(false); });
        row->addStretch();
        column->addLayout(row);
        break;
    }
    case QuestionView::Controls::select:
        for (const QString& option : m_view.options()) {
            column->addWidget(
                addButton(FormLook::asWritten(option), QStringLiteral("question-option")));
            // The option is captured as the question gave it, so the answer sent does not depend
            // on how the button's label was prepared.
            connect(m_buttons.last(), &QPushButton::clicked, &m_view,
                    [this, option] { m_view.choose(option); });
        }
        break;
    case QuestionView::Controls::typed:
        m_answer = new MultiLineField;
        m_answer->setObjectName(QStringLiteral("question-answer"));
        m_answer->setPlaceholderText(m_view.placeholder());
        m_answer->setTabChangesFocus(true);
        m_answer->setMaximumHeight(90);
        column->addWidget(m_answer);
        // Typing goes to the model, which signals back; the text is then already equal, so the
        // field is left alone. Without that comparison setPlainText would run on each keystroke
        // and put the cursor back at the start. Only a change from elsewhere, such as the prefill,
        // rewrites the field.
        connect(m_answer, &QPlainTextEdit::textChanged, &m_view,
                [this] { m_view.setAnswer(m_answer->toPlainText()); });
        connect(&m_view, &QuestionView::answerChanged, m_answer, [this] {
            if (m_answer->toPlainText() != m_view.answer())
                m_answer->setPlainText(m_view.answer());
            updateEnabled();
        });
        // Submit is in the button list and also has its own pointer, because it needs an answer as
        // well as an idle chat.
        m_submit = addButton(QStringLiteral("Submit"), QStringLiteral("question-submit"));
        connect(m_submit, &QPushButton::clicked, &m_view, &QuestionView::submit);
        column->addWidget(m_submit, 0, Qt::AlignLeft);
        break;
    }
    // A question that can only be taken over is not this person's to cancel, so it gets no cancel
    // button.
    if (m_view.controls() != QuestionView::Controls::takeOver) {
        column->addWidget(
            addButton(QStringLiteral("Cancel question"), QStringLiteral("question-cancel")), 0,
            Qt::AlignLeft);
        connect(m_buttons.last(), &QPushButton::clicked, &m_view, &QuestionView::cancelQuestion);
    }
    column->addStretch();
    setWidget(content);

    connect(&m_view, &QuestionView::enabledChanged, this, &QuestionViewWidget::updateEnabled);
    // The chat may already be busy when the question is drawn, and no signal would tell of that.
    updateEnabled();
}

void QuestionViewWidget::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Skipping them keeps a half-typed answer from being replaced by the prefill.
    if (!event->spontaneous())
        m_view.appear();
}

// The button has no parent here; it gets one when the layout it is added to belongs to a widget.
QPushButton* QuestionViewWidget::addButton(const QString& title, const QString& name)
{
    auto* button = new QPushButton(title);
    button->setObjectName(name);
    m_buttons.append(button);
    return button;
}

void QuestionViewWidget::updateEnabled()
{
    const bool enabled = m_view.enabled();
    for (QPushButton* button : std::as_const(m_buttons))
        button->setEnabled(enabled);
    if (m_answer)
        m_answer->setEnabled(enabled);
    // This has to follow the loop, which has just enabled Submit with the other buttons even when
    // the answer is empty.
    if (m_submit)
        m_submit->setEnabled(m_view.canSubmit());
}
