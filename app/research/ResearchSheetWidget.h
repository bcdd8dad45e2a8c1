#pragma once

#include "app/research/ResearchRequest.h"

#include <QWidget>
#include <functional>

class NavigationStack;
class Record;
class ResearchViewWidget;

// The research pages of the Tools sheet with their own navigation: the list at the root, a
// run's page over it, and its follow-up or publishing over that. `extras` fills the list's
// title bar (the "Open on web" action); `connectNotebook` makes the notebook connection screen.
class ResearchSheetWidget : public QWidget
{
    Q_OBJECT

public:
    ResearchSheetWidget(ResearchRequest context, std::function<void()> close,
                        std::function<QWidget*()> connectNotebook,
                        std::function<void(QWidget* toolbar)> extras, QWidget* parent = nullptr);

    ResearchViewWidget& list() const { return *m_list; }

private:
    void openRun(const Record& run, bool connected);

    ResearchRequest m_context;
    std::function<void()> m_close;
    std::function<QWidget*()> m_connectNotebook;
    NavigationStack* m_stack;
    ResearchViewWidget* m_list;
};
