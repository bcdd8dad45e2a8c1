/*
 * Loads the server information through an AdminPage and turns the loaded record into text for
 * display. Nothing is stored here besides the page: external and rows read its data afresh on each
 * call, so a caller has to ask again after the data changes.
 */
#include "app/admin/AdminSystem.h"

#include "app/admin/AdminPage.h"
#include "client/actions/AdminRead.h"

AdminSystem::AdminSystem(std::shared_ptr<VudiAPI> api, std::shared_ptr<AdminAccount> account,
                         QObject* parent)
    : QObject(parent), m_page(new AdminPage(std::move(api), std::move(account), this))
{}

QCoro::Task<void> AdminSystem::load()
{
    return m_page->load(AdminRead::info(), false);
}

bool AdminSystem::external() const
{
    return m_page->data().flag(QStringLiteral("backgroundExternal"));
}

// Missing numbers count as 0, so the sandbox row always has text: 3 and 10 give "3 of 10 running",
// and a record without either gives "0 of 0 running".
QList<QPair<QString, QString>> AdminSystem::rows() const
{
    const Record& data = m_page->data();
    const QString sandboxes =
        QString::number(data.number(QStringLiteral("runningSandboxes")).value_or(0)) +
        QStringLiteral(" of ") +
        QString::number(data.number(QStringLiteral("maxSandboxes")).value_or(0)) +
        QStringLiteral(" running");
    const QString state =
        data.object(QStringLiteral("sandboxIsolation")).text(QStringLiteral("state"));
    return {
        {QStringLiteral("Background model"), data.text(QStringLiteral("backgroundModel"))},
        {QStringLiteral("Model gateway"), data.text(QStringLiteral("litellmBaseUrl"))},
        {QStringLiteral("Sandbox image"), data.text(QStringLiteral("sandboxImage"))},
        {QStringLiteral("Sandboxes"), sandboxes},
        {QStringLiteral("Isolation"), isolation(state)},
    };
}

// The server's "unknown" means the check has not been made and reads "Not checked yet". "Unknown"
// is kept for everything else, including an empty state or a value added later.
QString AdminSystem::isolation(const QString& state)
{
    if (state == QLatin1String("isolated"))
        return QStringLiteral("Isolated");
    if (state == QLatin1String("unisolated"))
        return QStringLiteral("Not isolated");
    if (state == QLatin1String("unknown"))
        return QStringLiteral("Not checked yet");
    return QStringLiteral("Unknown");
}
