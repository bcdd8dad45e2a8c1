#pragma once

#include "client/api/Record.h"

#include <QList>
#include <QObject>
#include <memory>
#include <optional>
#include <qcorotask.h>

class VudiAPI;

// "Your computers": the account's computers as of the list's own last load (not the account's
// lists, so their online state changes only on a reload). A failed load keeps the rows shown.
class DevicesView : public QObject
{
    Q_OBJECT

public:
    explicit DevicesView(std::shared_ptr<VudiAPI> api, QObject* parent = nullptr);

    // Nothing until the first successful load.
    const std::optional<QList<Record>>& devices() const { return m_devices; }
    const std::optional<QString>& problem() const { return m_problem; }
    bool loading() const { return !m_devices && !m_problem; }

    // Only the newest load writes its outcome.
    QCoro::Task<void> load();
    void reload();

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<VudiAPI> m_api;
    std::optional<QList<Record>> m_devices;
    std::optional<QString> m_problem;
    quint64 m_loads = 0;
};
