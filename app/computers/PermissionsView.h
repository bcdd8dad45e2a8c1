#pragma once

#include "client/api/Record.h"

#include <QList>
#include <QObject>
#include <memory>
#include <optional>
#include <qcorotask.h>

class VudiAPI;

// "Project permissions": the registered folders of the account's computers (or one of them),
// each with the computer that holds it. A failed load keeps the folders shown.
class PermissionsView : public QObject
{
    Q_OBJECT

public:
    // `folder`: the id of the one folder to show; nothing shows them all.
    PermissionsView(std::shared_ptr<VudiAPI> api, std::optional<QString> folder,
                    QObject* parent = nullptr);

    const std::shared_ptr<VudiAPI>& api() const { return m_api; }
    const std::optional<QList<Record>>& folders() const { return m_folders; }
    const QList<Record>& devices() const { return m_devices; }
    const std::optional<QString>& problem() const { return m_problem; }
    bool loading() const { return !m_folders && !m_problem; }
    // The name of the computer holding the folder, or "Computer" when it is not listed.
    QString computer(const Record& folder) const;

    // Loads computers and folders at once; a failed computers load abandons the folders. Only
    // the newest load writes its outcome.
    QCoro::Task<void> load();
    void reload();

Q_SIGNALS:
    void changed();

private:
    void take(const Record& devices, const Record& folders);

    std::shared_ptr<VudiAPI> m_api;
    std::optional<QString> m_folder;
    std::optional<QList<Record>> m_folders;
    QList<Record> m_devices;
    std::optional<QString> m_problem;
    quint64 m_loads = 0;
};
