#pragma once

#include "app/conversation/blocks/VisualBlockState.h"
#include "client/api/Record.h"

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;

// Multiple-choice questions checked on the spot. The first answer to a question is final
// while the block is shown.
class QuizBlockWidget : public QWidget
{
    Q_OBJECT

public:
    QuizBlockWidget(const Record& block, VisualBlockState& state, QWidget* parent = nullptr);

    // The option buttons of one question, in order.
    QList<QPushButton*> options(int question) const;

private:
    struct Question
    {
        Record record;
        QList<QPushButton*> options;
        QLabel* explanation = nullptr;
    };

    void answer(int question, int option);
    void refresh(int question);

    VisualBlockState& m_state;
    QList<Question> m_questions;
};
