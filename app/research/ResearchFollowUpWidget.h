/*
 * Declares the widget that draws the follow-up form: it creates the ResearchFollowUp behind it,
 * passes typing to it and redraws on its changed() signal.
 */
#pragma once

#include "app/research/ResearchFollowUp.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

// "Continue research" as drawn: three fields and "Queue follow-up".
class ResearchFollowUpWidget : public QWidget
{
    Q_OBJECT

public:
    ResearchFollowUpWidget(std::shared_ptr<VudiAPI> api, Record run, ResearchFollowUp::Done done,
                           std::function<void()> dismiss, QWidget* parent = nullptr);

    ResearchFollowUp& form() const { return *m_form; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();

    // A child of this widget, so the reference from form() is valid only while the widget lives.
    ResearchFollowUp* m_form;
    QWidget* m_fields;
    QLineEdit* m_title;
    QPlainTextEdit* m_objective;
    QPlainTextEdit* m_acceptance;
};
