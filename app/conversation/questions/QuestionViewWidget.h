#pragma once

#include "app/conversation/questions/QuestionView.h"

#include <QList>
#include <QScrollArea>

class QPlainTextEdit;
class QPushButton;

// Draws one agent question in place of the composer: headline, message and the controls its
// method asks for, at most 230 points high.
class QuestionViewWidget : public QScrollArea
{
    Q_OBJECT

public:
    QuestionViewWidget(OpenChat& openChat, Alerts& alerts, Record chat, Record question,
                       QWidget* parent = nullptr);

    QuestionView& view() { return m_view; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* addButton(const QString& title, const QString& name);
    void updateEnabled();

    QuestionView m_view;
    QList<QPushButton*> m_buttons;
    QPushButton* m_submit = nullptr;
    QPlainTextEdit* m_answer = nullptr;
};
