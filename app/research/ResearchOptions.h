#pragma once

#include "client/api/Record.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

class ChatList;

// "Model and hours" of the notebook connection: the harness and model of research runs, how
// many run at once, the hours in which new runs may start and their time zone. The values come
// from the connection each time the form is shown, and "Save options" hands all six, exactly
// as they stand, to `save`; the form checks nothing itself.
class ResearchOptions : public QObject
{
    Q_OBJECT

public:
    using Save = std::function<void(const QJsonObject& options)>;

    struct Choice
    {
        QString label;
        QString value;
        friend bool operator==(const Choice&, const Choice&) = default;
    };

    // `timeZone` gives the device's current zone.
    ResearchOptions(const ChatList& chatList, std::function<QString()> timeZone, Save save,
                    QObject* parent = nullptr);

    // The form is shown: its values come from `connection`.
    void fill(const Record& connection);

    const QString& harness() const { return m_harness; }
    void setHarness(const QString& harness);
    const QString& model() const { return m_model; }
    void setModel(const QString& model);
    qint64 concurrency() const { return m_concurrency; }
    const QString& start() const { return m_start; }
    void setStart(const QString& start);
    const QString& end() const { return m_end; }
    void setEnd(const QString& end);
    const QString& zone() const { return m_zone; }
    void setZone(const QString& zone);

    static QList<Choice> harnesses();
    // The account's models this harness may run: no premium model that is not verified, and no
    // Pi-only model under another harness.
    QList<Record> models() const;
    // A first choice for a model not offered ("Choose" when none is set), then the models.
    QList<Choice> modelChoices() const;

    QString concurrencyLabel() const;
    // The stepper moves within 1 to 6; a stored count outside it stays shown until then.
    bool canStep(int by) const;
    void step(int by);

    // The six options as the form holds them.
    QJsonObject options() const;
    void saveOptions();

Q_SIGNALS:
    void changed();

private:
    const ChatList& m_chatList;
    std::function<QString()> m_timeZone;
    Save m_save;
    QString m_harness = QStringLiteral("pi");
    QString m_model;
    qint64 m_concurrency = 1;
    QString m_start;
    QString m_end;
    QString m_zone;
};
