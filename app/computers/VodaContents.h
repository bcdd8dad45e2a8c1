#pragma once

#include "client/actions/VodaSessionRequest.h"
#include "client/api/Record.h"
#include "client/async/TaskSlot.h"

#include <QObject>
#include <memory>
#include <optional>
#include <qcorotask.h>

class Alerts;
class VudiAPI;

// One listing of a Voda session's review: the changed files, a folder or file, or one file's
// diff page. Only the newest load writes; a cancelled one leaves nothing behind, though a 401
// still ends the session.
class VodaContents : public QObject
{
    Q_OBJECT

public:
    using Kind = VodaSessionRequest::Contents;

    VodaContents(std::shared_ptr<VudiAPI> api, Alerts& alerts, QString id, Kind kind, QString path,
                 QObject* parent = nullptr);

    Kind kind() const { return m_kind; }
    const QString& path() const { return m_path; }
    const std::optional<Record>& response() const { return m_response; }
    const std::optional<QString>& failure() const { return m_failure; }
    int page() const { return m_page; }

    // The screen's own load: a new one cancels the one before.
    void load();
    // "Retry": a load of its own beside the screen's.
    void retry();
    // Moves the diff to another page and loads it.
    void setPage(int page);

    QCoro::Task<void> fetch(Cancellation cancellation);

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<VudiAPI> m_api;
    Alerts& m_alerts;
    QString m_id;
    Kind m_kind;
    QString m_path;
    std::optional<Record> m_response;
    std::optional<QString> m_failure;
    int m_page = 0;
    quint64 m_loads = 0;
    TaskSlot m_task{QStringLiteral("loading a Voda session's review")};
};
