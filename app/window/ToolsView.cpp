/*
 * Turns the registered rows into the sections the Tools sheet lists and holds the page shown over
 * it. sections() works the list out afresh on each call from the registry, the chat list and the
 * account; changed() only says that it is time to ask again.
 */
#include "app/window/ToolsView.h"

#include "app/kit/HasNativeScreen.h"
#include "app/kit/ScreenRegistry.h"
#include "app/window/ToolsRow.h"
#include "app/workspace/ChatList.h"

#include <algorithm>

ToolsView::ToolsView(const ChatList& chatList, Record account, const ScreenRegistry& screens,
                     QObject* parent)
    : QObject(parent), m_chatList(chatList), m_account(std::move(account)), m_screens(screens)
{
    connect(&chatList, &ChatList::changed, this, [this](ChatList::Changes changes) {
        if (changes & ChatList::VodaEnabled)
            Q_EMIT changed();
    });
}

void ToolsView::setAccount(Record account)
{
    // An equal account is dropped here, so a refresh that brings nothing new does not make the
    // widget rebuild its rows.
    if (account == m_account)
        return;
    m_account = std::move(account);
    Q_EMIT changed();
}

QList<ToolsView::Section> ToolsView::sections() const
{
    QList<Section> sections;
    const QStringList names = m_screens.names<ToolsRow>();
    for (const QString& name : names) {
        const ToolsRow& entry = *m_screens.find<ToolsRow>(name);
        if (entry.shown && !entry.shown(m_chatList, m_account))
            continue;
        // Rows of one section need not be registered together: rows for A, B, A give two sections,
        // A with two rows and then B. A section whose rows are all hidden is never created.
        auto section =
            std::find_if(sections.begin(), sections.end(),
                         [&entry](const Section& listed) { return listed.title == entry.section; });
        if (section == sections.end())
            section = sections.insert(sections.end(), Section{entry.section, {}});
        section->rows.append(Row{name, entry.title, entry.symbol, entry.identifier, entry.page,
                                 entry.page && !hasNativeScreen(*entry.page)});
    }
    return sections;
}

void ToolsView::setPage(std::optional<ServerPage> page)
{
    // Setting the same page twice is silent, so the page has to go back to empty before it can be
    // opened again.
    if (m_page == page)
        return;
    m_page = std::move(page);
    Q_EMIT pageChanged();
}
