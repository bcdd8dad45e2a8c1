/*
 * Pairs a computer's page with the model behind it, which the widget owns and refreshes itself
 * from.
 */
#pragma once

#include "app/computers/ComputerView.h"

#include <QWidget>
#include <functional>

class QBoxLayout;
class QLabel;

// The page of one computer. While it is shown the live feed watches the computer.
class ComputerViewWidget : public QWidget
{
    Q_OBJECT

public:
    using StartIn = std::function<void(const Record& folder)>;

    ComputerViewWidget(const ChatList& list, OpenChat& openChat, Controller controller, QString id,
                       std::function<void(const QString&)> viewSessions, StartIn startIn,
                       QWidget* parent = nullptr);

    ComputerView& view() const { return *m_view; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Rebuilds the folder rows from scratch, so no pointer to a row may be kept from one call to
    // the next.
    void redraw();

    ComputerView* m_view;
    StartIn m_startIn;
    QLabel* m_status;
    QBoxLayout* m_folders;
};
