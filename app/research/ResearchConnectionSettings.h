#pragma once

#include "app/kit/NewestLoad.h"
#include "app/kit/ScreenActivity.h"
#include "client/actions/ResearchAction.h"
#include "client/api/Record.h"

#include <QObject>
#include <QUrl>
#include <memory>
#include <optional>
#include <qcorotask.h>

class VudiAPI;

// "Research connection": connects the person's own notebook with its address and an API key,
// or shows the connection with its status, the research switch, the options, the linked
// notebook projects and the way to replace or disconnect it. Every write reloads the
// connection and keeps its own line over the reload's. The key is sent once and emptied after
// every attempt; it is never kept anywhere else.
class ResearchConnectionSettings : public QObject
{
    Q_OBJECT

public:
    explicit ResearchConnectionSettings(std::shared_ptr<VudiAPI> api, QObject* parent = nullptr);

    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }
    // The last good answer; none until a read succeeded.
    const std::optional<Record>& state() const { return m_state; }
    Record connection() const;
    // A connection object with any key shows the connected view, unless it is being replaced.
    bool showsConnected() const;

    const QString& url() const { return m_url; }
    void setUrl(const QString& url);
    const QString& key() const { return m_key; }
    void setKey(const QString& key);
    bool replacing() const { return m_replacing; }
    const QString& slug() const { return m_slug; }
    void setSlug(const QString& slug);
    // A project id; empty for none chosen.
    const QString& project() const { return m_project; }
    void setProject(const QString& project);

    // The connect form's texts.
    QString intro() const;
    QString formHeader() const;
    QString connectLabel() const;
    bool canConnect() const;
    bool canLink() const;
    static QString status(const Record& connection);
    std::optional<QUrl> notebookLink() const;

    // "Change Vantry or key" and its "Cancel".
    void beginReplacing();
    void cancelReplacing();

    // Only the newest-started read writes what it read.
    QCoro::Task<void> load();
    QCoro::Task<void> connectNotebook();
    QCoro::Task<void> test();
    // One write and the reload after it; `message` is its done line. A successful link or
    // unlink (`linking`) empties the link form.
    QCoro::Task<void> send(ResearchAction action, QString message, bool linking = false);

    // What the controls start.
    void reload();
    void startConnect();
    void startTest();
    void switchResearch(bool on);
    void saveOptions(const QJsonObject& options);
    void linkProject();
    void unlink(const QString& slug);
    void disconnectNotebook();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> reloadKeepingLines();

    std::shared_ptr<VudiAPI> m_api;
    ScreenActivity m_activity;
    NewestLoad m_loads;
    std::optional<Record> m_state;
    QString m_url;
    QString m_key;
    bool m_replacing = false;
    QString m_slug;
    QString m_project;
};
