#pragma once

#include <QCoreApplication>
#include <QString>

class ConversationView;

// The find bar over the transcript without its drawing. The query, the current match and
// the matches are the screen's; this reads and steps them.
class FindBar
{
    Q_DECLARE_TR_FUNCTIONS(FindBar)

public:
    explicit FindBar(ConversationView& screen) : m_screen(screen) {}

    // "k/n": the current match counted from 1 (0 without one) and the number of matches;
    // empty while nothing is typed.
    QString count() const;
    bool canStep() const;
    void next();
    void previous();
    void close();
    bool showsSearchEarlier() const;
    bool searchEarlierEnabled() const;
    void searchEarlier();

private:
    ConversationView& m_screen;
};
