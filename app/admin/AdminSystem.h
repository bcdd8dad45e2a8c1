#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <memory>
#include <qcorotask.h>

class AdminAccount;
class AdminPage;
class VudiAPI;

// How the server is set up for background work and agent sandboxes, read only.
class AdminSystem : public QObject
{
    Q_OBJECT

public:
    AdminSystem(std::shared_ptr<VudiAPI> api, std::shared_ptr<AdminAccount> account,
                QObject* parent = nullptr);

    AdminPage& page() const { return *m_page; }
    QCoro::Task<void> load();

    // Background jobs use a model outside the LAN.
    bool external() const;
    // The five labelled rows, in order.
    QList<QPair<QString, QString>> rows() const;

    static QString isolation(const QString& state);

private:
    AdminPage* m_page;
};
