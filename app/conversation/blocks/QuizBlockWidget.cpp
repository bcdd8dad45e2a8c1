/*
 * Builds a box of option buttons for each question record and marks the options once one is
 * clicked. The answers live in the VisualBlockState passed in by reference, not in this widget, so
 * a widget built again over the same state shows the answers already given. A click goes to
 * answer, which stores the choice, and then to refresh, which redraws that question from the
 * state. Questions and options are known by their positions.
 */
#include "app/conversation/blocks/QuizBlockWidget.h"

#include "app/conversation/blocks/BlockFonts.h"
#include "app/conversation/blocks/PlainLabel.h"
#include "app/conversation/blocks/VisualBlock.h"
#include "app/kit/FormLook.h"
#include "app/kit/Symbol.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QuizBlockWidget::QuizBlockWidget(const Record& block, VisualBlockState& state, QWidget* parent)
    : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("block-quiz"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const QList<Record> questions = block.records(QStringLiteral("questions"));
    for (qsizetype q = 0; q < questions.size(); ++q) {
        Question question{questions[q], {}, nullptr};
        auto* box = new QWidget(this);
        auto* stack = new QVBoxLayout(box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(5);
        QFont bold = QApplication::font();
        bold.setBold(true);
        stack->addWidget(plainLabel(question.record.text(QStringLiteral("question")), bold, box));
        const QStringList options = question.record.strings(QStringLiteral("options"));
        for (qsizetype o = 0; o < options.size(); ++o) {
            QPushButton* button = FormLook::button(QStringLiteral("quiz-option"), options[o]);
            button->setFlat(true);
            // The lambda copies both positions, because the loop variables are gone by the time of
            // a click.
            connect(button, &QPushButton::clicked, this,
                    [this, q = int(q), o = int(o)] { answer(q, o); });
            stack->addWidget(button, 0, Qt::AlignLeft);
            question.options.append(button);
        }
        const QString explanation = question.record.text(QStringLiteral("explanation"));
        if (!explanation.isEmpty()) {
            question.explanation = plainLabel(explanation, BlockFonts::caption(), box);
            question.explanation->setObjectName(QStringLiteral("quiz-explanation"));
            stack->addWidget(question.explanation);
        }
        column->addWidget(box);
        m_questions.append(question);
        // refresh indexes m_questions, so the question must be appended first. This call also
        // shows an answer that the state already holds.
        refresh(int(q));
    }
}

// A position out of range gives an empty list.
QList<QPushButton*> QuizBlockWidget::options(int question) const
{
    return m_questions.value(question).options;
}

void QuizBlockWidget::answer(int question, int option)
{
    if (m_state.answers.contains(question))
        return;
    m_state.answers.insert(question, option);
    refresh(question);
}

void QuizBlockWidget::refresh(int question)
{
    const Question& shown = m_questions[question];
    const auto found = m_state.answers.constFind(question);
    // An optional keeps "not answered" apart from option 0, which is a valid choice.
    const std::optional<int> chosen =
        found == m_state.answers.constEnd() ? std::nullopt : std::optional<int>(*found);
    for (qsizetype o = 0; o < shown.options.size(); ++o) {
        const QString name = VisualBlock::answerSymbol(shown.record, chosen, int(o));
        shown.options[o]->setIcon(symbol(name));
        shown.options[o]->setProperty("symbol", name);
        shown.options[o]->setEnabled(!chosen);
    }
    // The explanation is null when the record has none; otherwise it appears after any answer,
    // right or wrong.
    if (shown.explanation)
        shown.explanation->setVisible(chosen.has_value());
}
