#pragma once

#include "client/api/Record.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

class Alerts;
class OpenChat;

// One question an agent stopped to ask: which controls it offers, the typed answer, and the
// answer or take-over sent through the open chat's action; problems go to the alerts. Holds no copy
// of the answer's outcome: the question stays until the transcript drops it.
class QuestionView : public QObject
{
    Q_OBJECT

public:
    enum class Controls
    {
        // Another party supervises the question; the person can only take it over.
        takeOver,
        confirm,
        select,
        typed
    };

    QuestionView(OpenChat& openChat, Alerts& alerts, Record chat, Record question,
                 QObject* parent = nullptr);

    const Record& chat() const { return m_chat; }
    const Record& question() const { return m_question; }

    QString title() const;
    QString message() const;
    Controls controls() const;
    QStringList options() const;
    QString placeholder() const;

    const QString& answer() const { return m_answer; }
    void setAnswer(QString answer);
    // Every control is disabled while any chat action is in flight.
    bool enabled() const;
    bool canSubmit() const;

    // The view came on screen: the answer starts over from the question's prefill.
    void appear();

    // Sends {"id": the question's id} plus `pairs` as the chat's ui-response.
    void respond(QJsonObject pairs);
    void confirm(bool yes);
    void choose(const QString& option);
    void submit();
    void cancelQuestion();
    void takeOver();

Q_SIGNALS:
    void answerChanged();
    // The open chat became busy or idle.
    void enabledChanged();

private:
    OpenChat& m_openChat;
    Alerts& m_alerts;
    Record m_chat;
    Record m_question;
    QString m_answer;
};
