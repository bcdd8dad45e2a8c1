#pragma once

#include "app/automations/AutomationEditor.h"

#include <QWidget>

class Problem;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class SelectableText;

// The automation editor as drawn: the problem line, the token once a webhook has one, the name,
// destination and trigger, the prompt, the schedule of the trigger and "Save automation".
class AutomationEditorWidget : public QWidget
{
    Q_OBJECT

public:
    AutomationEditorWidget(std::shared_ptr<VudiAPI> api, std::function<Record()> account,
                           Clock& clock, QTimeZone systemZone, std::optional<Record> job,
                           QList<Record> chats, std::function<void()> dismiss,
                           QWidget* parent = nullptr);

    AutomationEditor& editor() const { return *m_editor; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* repeatSection();
    QWidget* onceSection();
    void redraw();

    AutomationEditor* m_editor;
    QWidget* m_form;
    Problem* m_problem;
    QWidget* m_credentials;
    SelectableText* m_token;
    QLineEdit* m_name;
    // Only for a new automation.
    QComboBox* m_chat = nullptr;
    QComboBox* m_trigger = nullptr;
    QLabel* m_promptLabel;
    QPlainTextEdit* m_prompt;
    QWidget* m_repeat;
    QComboBox* m_repeatPicker;
    QWidget* m_hourly;
    QLabel* m_minuteLabel;
    QSpinBox* m_minute;
    QWidget* m_weekly;
    QComboBox* m_day;
    QWidget* m_timeRow;
    QTimeEdit* m_time;
    QWidget* m_custom;
    QLineEdit* m_cron;
    QLineEdit* m_repeatZone;
    QWidget* m_once;
    QDateTimeEdit* m_runAt;
    QLabel* m_unreadable;
    QLabel* m_unknownZone;
    QLineEdit* m_onceZone;
    QLabel* m_webhook;
    QPushButton* m_save;
};
