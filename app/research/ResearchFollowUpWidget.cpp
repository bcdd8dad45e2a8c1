/*
 * Builds the follow-up form and keeps it in step with a ResearchFollowUp child object. Typing goes
 * straight into that object, the button starts its queue, and its changed() signal leads back to
 * redraw(). Only the title also travels from the object to the screen, because showing the form
 * can fill it in. While a request runs, the fields are disabled.
 */
#include "app/research/ResearchFollowUpWidget.h"

#include "app/kit/FormPage.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/ScrollingPage.h"
#include "app/research/ResearchLook.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Grows from three to eight visible lines.
QPlainTextEdit* growing(const QString& placeholder, const QString& name)
{
    auto* edit = new MultiLineField;
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    const int line = QFontMetrics(edit->font()).lineSpacing();
    // The bounds are whole text lines plus 12 pixels: with a line spacing of 16 the field is at
    // least 60 and at most 140 pixels high.
    edit->setMinimumHeight(3 * line + 12);
    edit->setMaximumHeight(8 * line + 12);
    return edit;
}

} // namespace

ResearchFollowUpWidget::ResearchFollowUpWidget(std::shared_ptr<VudiAPI> api, Record run,
                                               ResearchFollowUp::Done done,
                                               std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), m_form(new ResearchFollowUp(std::move(api), std::move(run), std::move(done),
                                                   std::move(dismiss), this)),
      m_fields(new QWidget), m_title(new QLineEdit),
      m_objective(growing(QStringLiteral("What should this research add?"),
                          QStringLiteral("research-follow-objective"))),
      m_acceptance(growing(QStringLiteral("Acceptance criteria \u00b7 one per line"),
                           QStringLiteral("research-follow-acceptance")))
{
    setObjectName(QStringLiteral("research-follow-up"));
    // Stays null until formPage() fills it in, so that call has to come before the first
    // addWidget() on it; rows depends on section() in the same way.
    QBoxLayout* column = nullptr;
    QWidget* page = formPage(m_form->activity(), m_fields, column, FormHeight::fitted);
    QBoxLayout* rows = nullptr;
    column->addWidget(ResearchLook::section(QString(), rows));
    m_title->setObjectName(QStringLiteral("research-follow-title"));
    m_title->setPlaceholderText(QStringLiteral("Title"));
    rows->addWidget(m_title);
    rows->addWidget(m_objective);
    rows->addWidget(m_acceptance);
    rows->addWidget(ResearchLook::caption(
        QStringLiteral("Runs until done with this task's project and harness. The accepted "
                       "result and its files carry into a new private chat.")));
    auto* queue = new QPushButton(QStringLiteral("Queue follow-up"));
    queue->setObjectName(QStringLiteral("research-follow-queue"));
    column->addWidget(queue, 0, Qt::AlignLeft);
    fillWith(this, page);

    // textEdited reports typing only, not setText(), so the title written by redraw() does not
    // come back as an edit.
    connect(m_title, &QLineEdit::textEdited, m_form, &ResearchFollowUp::setTitle);
    // textChanged carries no text, so the whole content is read from the field at each change.
    connect(m_objective, &QPlainTextEdit::textChanged, this,
            [this] { m_form->setObjective(m_objective->toPlainText()); });
    connect(m_acceptance, &QPlainTextEdit::textChanged, this,
            [this] { m_form->setAcceptance(m_acceptance->toPlainText()); });
    connect(queue, &QPushButton::clicked, m_form, &ResearchFollowUp::startQueue);
    connect(m_form, &ResearchFollowUp::changed, this, &ResearchFollowUpWidget::redraw);
    // The first draw finds an empty title; the proposed one arrives through changed() when the
    // widget is first shown.
    redraw();
}

void ResearchFollowUpWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Comes after the connections made in the constructor, so a title filled in here reaches the
    // field through changed() and redraw().
    m_form->shown();
}

void ResearchFollowUpWidget::redraw()
{
    m_fields->setEnabled(!m_form->busy());
    // setText() moves the cursor to the end, and changed() also fires for busy and problem
    // changes, so the field is written only when its text really differs.
    if (m_title->text() != m_form->title()) {
        const QSignalBlocker quiet(m_title);
        m_title->setText(m_form->title());
    }
}
