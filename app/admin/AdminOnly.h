#pragma once

#include <QObject>
#include <functional>
#include <memory>

class AdminAccount;

// Shows a screen only while the account is an administrator's. The flag as first seen decides
// nothing; a later change to false asks the screen's presenter to close it.
class AdminOnly : public QObject
{
    Q_OBJECT

public:
    AdminOnly(std::shared_ptr<AdminAccount> account, QObject* parent = nullptr);

    bool open() const { return m_open; }

    static QString refusal() { return QStringLiteral("Only administrators can open this."); }

Q_SIGNALS:
    void openChanged();
    // The flag turned false while the screen was shown.
    void dismiss();

private:
    void reread();

    std::shared_ptr<AdminAccount> m_account;
    bool m_open;
};
