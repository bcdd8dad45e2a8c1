#pragma once

#include "app/automations/AutomationDetail.h"

#include <QWidget>
#include <functional>

class Problem;
class QBoxLayout;

// An automation's page: its state, schedule, chat and prompt, the webhook with a token just
// issued, its runs, and run now, edit and delete for a manager. The whole page is off while an
// action runs.
class AutomationDetailWidget : public QWidget
{
    Q_OBJECT

public:
    using Edit = std::function<void(const Record& automation)>;

    AutomationDetailWidget(std::shared_ptr<VudiAPI> api, const ChatList& chatList, Record initial,
                           std::function<void()> dismiss, Edit edit, QWidget* parent = nullptr);

    AutomationDetail& detail() const { return *m_detail; }

private:
    void redraw();
    QWidget* credentials();
    QWidget* automationSection();
    QWidget* webhookSection();
    QWidget* runsSection();
    QWidget* manageSection();
    void confirmDelete();
    void confirmNewToken(const Record& automation);

    AutomationDetail* m_detail;
    Edit m_edit;
    Problem* m_problem;
    QBoxLayout* m_sections;
};
