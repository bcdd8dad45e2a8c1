#pragma once

#include "app/computers/ComputersRequest.h"

#include <QWidget>

class NavigationStack;

// The "Computers" sheet: the computers list at the root of its own navigation, a computer's page
// pushed over it, and the start form of a folder pushed over that.
class ComputersSheetWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ComputersSheetWidget(ComputersRequest request, QWidget* parent = nullptr);

    NavigationStack& stack() const { return *m_stack; }

private:
    void openComputer(const QString& id);
    void openStart(const Record& folder);

    ComputersRequest m_request;
    NavigationStack* m_stack;
};
