/*
 * Offers the account's device list to a page, passing on its changes and refreshes without keeping
 * a copy.
 */
#include "app/computers/ComputersView.h"

#include "app/workspace/ChatList.h"
#include "client/async/TaskSlot.h"

ComputersView::ComputersView(ChatList& list, QObject* parent) : QObject(parent), m_list(list)
{
    // Changes is a set of flags; one without Devices is dropped, which spares listeners a needless
    // redraw.
    connect(&list, &ChatList::changed, this, [this](ChatList::Changes changes) {
        if (changes & ChatList::Devices)
            Q_EMIT changed();
    });
}

const QList<Record>& ComputersView::devices() const
{
    return m_list.devices();
}

QCoro::Task<void> ComputersView::refresh()
{
    return m_list.refresh();
}

void ComputersView::startRefresh()
{
    runDetached(refresh(), QStringLiteral("refreshing the computers"));
}
