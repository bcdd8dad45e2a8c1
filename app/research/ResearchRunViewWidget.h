#pragma once

#include "app/research/ResearchRunView.h"

#include <QWidget>
#include <functional>

class QBoxLayout;

// A research run's page as drawn. Follow-up and publishing are pages of their own, pushed
// through `push` and closed through `pop`.
class ResearchRunViewWidget : public QWidget
{
    Q_OBJECT

public:
    using Push = std::function<void(QWidget* page, const QString& title)>;

    ResearchRunViewWidget(ResearchRequest context, Record run, bool connected,
                          std::function<void()> close, ResearchRunView::Changed changed, Push push,
                          std::function<void()> pop, QWidget* parent = nullptr);

    ResearchRunView& view() const { return *m_view; }

private:
    void redraw();
    void askStop();
    void pushFollowUp();
    void pushPublish();

    ResearchRunView* m_view;
    Push m_push;
    std::function<void()> m_pop;
    QWidget* m_form;
    QBoxLayout* m_rows;
};
