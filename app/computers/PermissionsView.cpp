/*
 * Fetches the computers and the registered folders and holds them for the permissions page. load()
 * waits for both answers before take() replaces the two lists together, so computer() looks up
 * names in the list that came with the folders. A failure changes only the problem text, and
 * changed() follows in either case.
 */
#include "app/computers/PermissionsView.h"

#include "app/kit/ErrorText.h"
#include "client/actions/ListRequest.h"
#include "client/api/VudiAPI.h"
#include "client/async/Cancellation.h"
#include "client/async/TaskSlot.h"

#include <QPointer>

PermissionsView::PermissionsView(std::shared_ptr<VudiAPI> api, std::optional<QString> folder,
                                 QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_folder(std::move(folder))
{}

QString PermissionsView::computer(const Record& folder) const
{
    const QString device = folder.text(QStringLiteral("deviceId"));
    for (const Record& listed : m_devices)
        if (listed.text(QStringLiteral("id")) == device)
            return listed.text(QStringLiteral("name"));
    return QStringLiteral("Computer");
}

QCoro::Task<void> PermissionsView::load()
{
    const quint64 number = ++m_loads;
    const Change devicesRequest = ListRequest::devices();
    const Change foldersRequest = ListRequest::folders();
    const std::shared_ptr<VudiAPI> api = m_api;
    const Cancellation abandon;
    QPointer<PermissionsView> self(this);
    // Both requests are started before the first wait, so they run side by side. Only the folders
    // request gets the token that a failed computers request cancels.
    QCoro::Task<Record> devicesAnswer = devicesRequest.send(*api);
    QCoro::Task<Record> foldersAnswer = foldersRequest.send(*api, abandon);
    std::optional<QString> failure;
    Record devices;
    Record folders;
    try {
        devices = co_await std::move(devicesAnswer);
    } catch (...) {
        failure = errorText(std::current_exception());
        abandon.cancel();
    }
    try {
        folders = co_await std::move(foldersAnswer);
    } catch (...) {
        // Keeps the first failure: after the cancellation above, an error from the folders request
        // would otherwise hide the real reason.
        if (!failure)
            failure = errorText(std::current_exception());
    }
    if (!self || number != m_loads)
        co_return;
    if (failure)
        m_problem = failure;
    else
        take(devices, folders);
    Q_EMIT changed();
}

void PermissionsView::take(const Record& devices, const Record& folders)
{
    m_devices = devices.records(QStringLiteral("devices"));
    QList<Record> shown;
    // If m_folder names a folder that is not in the answer, the result is an empty list rather
    // than no list, so loading() still turns false.
    for (const Record& folder : folders.records(QStringLiteral("workspaces")))
        if (!m_folder || folder.text(QStringLiteral("id")) == *m_folder)
            shown.append(folder);
    m_folders = shown;
    m_problem.reset();
}

void PermissionsView::reload()
{
    runDetached(load(), QStringLiteral("loading the project permissions"));
}
