#pragma once

#include "app/share/SharedItems.h"

#include <QList>
#include <QObject>
#include <QUrl>

// Keeps the files opened with the application in memory, in the order they came, until the
// shared-items feature takes over receiving them. It owns no drop box and posts no alerts.
class OpenedFiles final : public QObject, public SharedItems
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool restoring() const override { return m_restoring; }
    void setRestoring(bool restoring) override { m_restoring = restoring; }
    void attach(Workspace& workspace) override;
    void signOut(bool expired) override;
    void open(const QUrl& file) override;

    const QList<QUrl>& files() const { return m_files; }

Q_SIGNALS:
    void filesChanged();

private:
    bool m_restoring = false;
    QList<QUrl> m_files;
};
