/*
 * Declares a widget that owns its LinkView and the controls that redraw() updates from it.
 */
#pragma once

#include "app/conversation/links/LinkView.h"

#include <QWidget>

class QFormLayout;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class Workspace;
class QPushButton;

// Draws the "Open link" sheet over its LinkView.
class LinkViewWidget : public QWidget
{
    Q_OBJECT

public:
    LinkViewWidget(Workspace& workspace, LinkView::Finish finish, QString address = {},
                   QWidget* parent = nullptr);

    LinkView& view() { return m_view; }

private:
    void redraw();

    // Held by value, so it lives exactly as long as the widget; a reference from view() must not
    // be kept longer.
    LinkView m_view;
    // The container that is disabled while a link is being opened.
    QWidget* m_form;
    QPlainTextEdit* m_address;
    QLabel* m_invalid;
    QGroupBox* m_review;
    QLabel* m_draftText;
    QLabel* m_model;
    QLabel* m_reasoningTitle;
    QLabel* m_reasoning;
    QPushButton* m_create;
    QPushButton* m_open;
    QLabel* m_problem;
    QProgressBar* m_busy;
    QPushButton* m_cancel;
};
