/*
 * Answers what the find bar shows and passes its steps on, reading the screen anew at each call
 * and keeping no state of its own.
 */
#include "app/conversation/FindBar.h"

#include "app/conversation/ConversationView.h"
#include "app/workspace/OpenChat.h"

QString FindBar::count() const
{
    if (m_screen.query().isEmpty())
        return {};
    const QStringList& matches = m_screen.matches();
    // indexOf() gives -1 for a match no longer listed, which becomes 0; the third of seven matches
    // reads 3/7.
    const qsizetype position = m_screen.matchID() ? matches.indexOf(*m_screen.matchID()) + 1 : 0;
    return tr("%1/%2").arg(position).arg(matches.size());
}

bool FindBar::canStep() const
{
    return !m_screen.matches().isEmpty();
}

void FindBar::next()
{
    m_screen.move(1, m_screen.matches());
}

void FindBar::previous()
{
    m_screen.move(-1, m_screen.matches());
}

void FindBar::close()
{
    m_screen.closeSearch();
}

bool FindBar::showsSearchEarlier() const
{
    return m_screen.parts().openChat.timeline().before().has_value();
}

bool FindBar::searchEarlierEnabled() const
{
    return !m_screen.parts().openChat.historyLoading();
}

void FindBar::searchEarlier()
{
    m_screen.searchEarlier();
}
