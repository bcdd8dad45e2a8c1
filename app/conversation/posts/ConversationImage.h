#pragma once

#include "client/async/TaskSlot.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class VudiAPI;

// One photo of a post: a chat media path on the server, or the image's bytes in base64. It loads
// while its view is on screen and again whenever the source changes; nothing is cached, and the
// last picture (or the failure) stays until the next load finishes.
class ConversationImage : public QObject
{
    Q_OBJECT

public:
    ConversationImage(VudiAPI& api, QString source, QObject* parent = nullptr);

    const QString& source() const { return m_source; }
    void setSource(QString source);

    const QByteArray& data() const { return m_data; }
    // The last load produced no bytes.
    bool failed() const { return m_failed; }

    // The view came on screen / went away.
    void appear();
    void disappear();

    // Standard base64 with padding and nothing else: no white space, no "data:" prefix. Empty
    // for anything else.
    static QByteArray decodeStrict(const QString& text);

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<void> load(QPointer<ConversationImage> self, VudiAPI& api, QString source,
                                  Cancellation cancellation);
    void start();
    void finish(QByteArray data);

    VudiAPI& m_api;
    QString m_source;
    QByteArray m_data;
    bool m_failed = false;
    bool m_onScreen = false;
    TaskSlot m_task{QStringLiteral("a post's photo")};
};
