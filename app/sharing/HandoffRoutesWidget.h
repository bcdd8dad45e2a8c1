#pragma once

#include "app/share/ApplicationFront.h"

#include <QPointer>
#include <QWidget>

class ClientView;
class Handoff;
class HandoffRoutes;
class QMessageBox;

// The routes of one main window, hung on it for as long as it lives: feeds them the window's
// phase and sheets, brings the window forward for a tapped notification, and asks the
// waiting-item question.
class HandoffRoutesWidget : public QWidget
{
    Q_OBJECT

public:
    // `front` tells the background alert check whether the application is in front.
    HandoffRoutesWidget(Handoff& handoff, ClientView& view, QWidget& window,
                        ApplicationFront front = ApplicationFront());

    HandoffRoutes& routes() const { return *m_routes; }
    // The question's box while it is up.
    QMessageBox* questionBox() const;

private:
    void showQuestion();

    ClientView& m_view;
    QWidget& m_window;
    HandoffRoutes* m_routes;
    QPointer<QMessageBox> m_box;
};
