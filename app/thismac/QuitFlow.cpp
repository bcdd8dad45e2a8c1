#include "app/thismac/QuitFlow.h"

#include "app/thismac/QuitAlert.h"
#include "app/thismac/ThisMac.h"

#include <QPointer>

QuitFlow::QuitFlow(ThisMac& mac, QuitAlert& alert, QObject* parent)
    : QObject(parent), m_mac(mac), m_alert(alert)
{}

QCoro::Task<bool> QuitFlow::run()
{
    if (m_running)
        co_return false;
    m_running = true;
    QPointer<QuitFlow> self(this);
    const std::optional<QString> failure = co_await m_mac.flush();
    if (!self)
        co_return false;
    if (failure) {
        const QString text = *failure;
        const bool anyway = co_await m_alert.quitAnyway(text);
        if (!self)
            co_return false;
        if (!anyway) {
            m_running = false;
            co_return false;
        }
    }
    co_await m_mac.shutdown();
    if (!self)
        co_return false;
    m_running = false;
    co_return true;
}
