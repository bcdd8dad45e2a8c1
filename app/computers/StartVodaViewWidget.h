#pragma once

#include "app/computers/StartVodaView.h"

#include <QWidget>

class Problem;

// The form "New Pi session" of one folder.
class StartVodaViewWidget : public QWidget
{
    Q_OBJECT

public:
    StartVodaViewWidget(ComputersRequest request, Record folder, QWidget* parent = nullptr);

    StartVodaView& view() const { return *m_view; }

private:
    void redraw();

    StartVodaView* m_view;
    QWidget* m_form;
    Problem* m_failure;
};
