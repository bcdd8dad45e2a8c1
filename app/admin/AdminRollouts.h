#pragma once

#include "client/api/Record.h"

#include <QObject>
#include <QString>
#include <memory>
#include <qcorotask.h>

class AdminAccount;
class AdminPage;
class VudiAPI;

// Two server-wide rollout settings, each on its own runner: how far the lead agent Tavro
// reaches into people's chats, and how many AI replies for Voda run at once per account and for
// the whole server. Both writes carry the settings' revision.
class AdminRollouts : public QObject
{
    Q_OBJECT

public:
    AdminRollouts(std::shared_ptr<VudiAPI> api, std::shared_ptr<AdminAccount> account,
                  QObject* parent = nullptr);

    AdminPage& tavro() const { return *m_tavro; }
    AdminPage& voda() const { return *m_voda; }

    int perAccount = 1;
    int server = 1;

    // Both settings one after the other, then the steppers from the reply caps.
    QCoro::Task<void> load();

    bool showsTavro() const;
    QString reach() const;
    QString pilotCount() const;
    QCoro::Task<void> chooseReach(QString value);

    bool showsVoda() const;
    bool saveEnabled() const;
    QString now() const;
    // Sends only the caps that differ from the settings shown.
    QCoro::Task<void> saveVoda();

Q_SIGNALS:
    void changed();

private:
    Record tavroSettings() const;
    Record vodaSettings() const;
    void takeCaps(bool perAccountToo, bool serverToo);

    AdminPage* m_tavro;
    AdminPage* m_voda;
};
