#pragma once

#include "client/api/Record.h"

#include <QObject>
#include <memory>
#include <qcorotask.h>

class AdminAccount;
class AdminPage;
class VudiAPI;

// The server-wide policy of personal API keys: whether they are on, and how many keys each
// account may hold. Both writes carry the policy's revision.
class AdminApi : public QObject
{
    Q_OBJECT

public:
    AdminApi(std::shared_ptr<VudiAPI> api, std::shared_ptr<AdminAccount> account,
             QObject* parent = nullptr);

    AdminPage& page() const { return *m_page; }

    // The stepper's value, not yet saved.
    int maxKeys = 5;

    // Loads the policy, then takes its number into the stepper when it has one.
    QCoro::Task<void> load();
    bool enabled() const;
    bool saveEnabled() const;
    QCoro::Task<void> setEnabled(bool on);
    QCoro::Task<void> save();

Q_SIGNALS:
    // The policy or the stepper changed.
    void changed();

private:
    Record settings() const;

    AdminPage* m_page;
};
