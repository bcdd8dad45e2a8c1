/*
 * Shows one version of a learned skill and turns clicks and typing into calls on a SkillReview.
 * Typing goes to setBody; the buttons and the switch go to startAct, the discard after a question.
 * Results come back by two signals: bodyLoaded replaces the editor's text, and changed redraws the
 * rest from the skill and its permission flags. The first load is started by the first showEvent,
 * and until a skill is there the page hides its contents.
 */
#include "app/skills/SkillReviewWidget.h"

#include "app/kit/Confirmation.h"
#include "app/kit/FormLook.h"
#include "app/kit/FormPage.h"
#include "app/kit/Look.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/ScrollingPage.h"
#include "app/skills/SkillReview.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

bool allows(const Record& skill, const char* permission)
{
    return skill.flag(QString::fromLatin1(permission));
}

} // namespace

SkillReviewWidget::SkillReviewWidget(std::shared_ptr<VudiAPI> api, QString id, QWidget* parent)
    : QWidget(parent), m_review(new SkillReview(std::move(api), std::move(id), this)),
      m_form(new QWidget), m_loaded(new QWidget), m_name(FormLook::plain(QString())),
      m_caption(FormLook::caption(QString())), m_body(new MultiLineField),
      m_draftNote(FormLook::caption(QString())),
      m_save(FormLook::button(QStringLiteral("skill-save"), QStringLiteral("Save edits"))),
      m_activate(
          FormLook::button(QStringLiteral("skill-activate"), QStringLiteral("Activate skill"))),
      m_discard(FormLook::button(QStringLiteral("skill-discard"), QStringLiteral("Discard draft"))),
      m_enabled(new QCheckBox(QStringLiteral("Enabled"))), m_enabledNote(FormLook::caption({}))
{
    setObjectName(QStringLiteral("skill-review"));
    QBoxLayout* column = nullptr;
    fillWith(this, formPage(m_review->activity(), m_form, column, FormHeight::fitted));
    // What needs a skill sits in this one widget, so redraw can hide it in one step while none is
    // loaded.
    auto* loaded = new QVBoxLayout(m_loaded);
    loaded->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_loaded);

    QBoxLayout* about = nullptr;
    loaded->addWidget(FormLook::section(QString(), about));
    m_name->setObjectName(QStringLiteral("skill-name"));
    m_name->setFont(Look::scaled(m_name->font(), 1.15, QFont::DemiBold));
    about->addWidget(m_name);
    m_caption->setObjectName(QStringLiteral("skill-caption"));
    about->addWidget(m_caption);
    about->addWidget(FormLook::plain(
        QStringLiteral("Review the instructions for private details and mistakes before "
                       "activating. Automatic redaction helps, but cannot catch everything. "
                       "Skills add guidance, not permissions.")));

    QBoxLayout* instructions = nullptr;
    loaded->addWidget(
        FormLook::section(QStringLiteral("Skill instructions \u00b7 SKILL.md"), instructions));
    m_body->setObjectName(QStringLiteral("skill-body"));
    m_body->setFont(Look::monospace(m_body->font()));
    m_body->setMinimumHeight(220);
    // Tab moves on to the next control instead of typing a tab into the text.
    m_body->setTabChangesFocus(true);
    instructions->addWidget(m_body);

    // Both this section and the finished one are built up front; redraw shows the one that fits
    // the skill's status.
    QBoxLayout* draft = nullptr;
    m_draft = FormLook::section(QString(), draft);
    m_draft->setObjectName(QStringLiteral("skill-draft"));
    m_draftNote->setObjectName(QStringLiteral("skill-draft-note"));
    draft->addWidget(m_draftNote);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_save);
    buttons->addWidget(m_activate);
    Look::makeDestructive(*m_discard);
    buttons->addWidget(m_discard);
    buttons->addStretch(1);
    draft->addLayout(buttons);
    loaded->addWidget(m_draft);

    QBoxLayout* finished = nullptr;
    m_finished = FormLook::section(QString(), finished);
    m_finished->setObjectName(QStringLiteral("skill-finished"));
    m_enabled->setObjectName(QStringLiteral("skill-enabled"));
    finished->addWidget(m_enabled);
    m_enabledNote->setObjectName(QStringLiteral("skill-enabled-note"));
    finished->addWidget(m_enabledNote);
    loaded->addWidget(m_finished);

    SkillReview* review = m_review;
    connect(m_body, &QPlainTextEdit::textChanged, review,
            [this, review] { review->setBody(m_body->toPlainText()); });
    // The text is read at the click, not when the connection is made, so the save carries the
    // latest edits.
    connect(m_save, &QPushButton::clicked, review,
            [review] { review->startAct(SkillAction::save(review->body())); });
    connect(m_activate, &QPushButton::clicked, review,
            [review] { review->startAct(SkillAction::activate()); });
    connect(m_discard, &QPushButton::clicked, this, &SkillReviewWidget::askDiscard);
    // Only the person's own click writes; a load sets the switch with its signals blocked.
    connect(m_enabled, &QCheckBox::clicked, review,
            [review](bool on) { review->startAct(SkillAction::enable(on)); });
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, review, &SkillReview::reload);
    connect(review, &SkillReview::bodyLoaded, this, &SkillReviewWidget::fillBody);
    connect(review, &SkillReview::changed, this, &SkillReviewWidget::redraw);
    connect(review, &SkillReview::dismissed, this, &SkillReviewWidget::dismissed);
    // No skill is loaded yet, so this hides the contents until the first answer.
    redraw();
}

void SkillReviewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Once: coming back from a sheet over it must not drop the edits.
    if (event->spontaneous() || m_shown)
        return;
    // Marked before the load begins, so another show while it runs does not start a second one
    // that would replace the text.
    m_shown = true;
    m_review->reload();
}

void SkillReviewWidget::fillBody()
{
    // The text comes from the review, so there is no need to send it back through setBody.
    // setPlainText also empties the undo history, so undo cannot step back to the text from before
    // the load.
    const QSignalBlocker quiet(m_body);
    m_body->setPlainText(m_review->body());
}

void SkillReviewWidget::redraw()
{
    const SkillReview& review = *m_review;
    m_form->setEnabled(!review.busy());
    m_loaded->setVisible(review.skill().has_value());
    if (!review.skill())
        return;
    const Record& skill = *review.skill();
    m_name->setText(skill.text(QStringLiteral("name")));
    m_caption->setText(SkillReview::caption(skill));
    // Read-only rather than disabled: someone who may not edit can still scroll, select and copy
    // the text.
    m_body->setReadOnly(!allows(skill, "canEdit"));

    // This one flag rules the Activate button, the switch and the wording of both notes.
    const bool activates = allows(skill, "canActivate");
    m_draft->setVisible(review.isDraft());
    m_draftNote->setText(activates ? QStringLiteral("Activation makes this version available for "
                                                    "new tasks. Select it in agent settings to "
                                                    "use it.")
                                   : QStringLiteral("The project owner must activate this draft."));
    m_save->setVisible(allows(skill, "canEdit"));
    m_save->setEnabled(review.canSave());
    m_activate->setVisible(activates);
    // The activate action is not given the editor's text, so unsaved edits would be left out.
    // After one typed word in an editable draft Save is on and Activate off; once the saved
    // version has loaded, the two swap.
    m_activate->setEnabled(!review.dirty());
    m_discard->setVisible(allows(skill, "canDiscard"));

    m_finished->setVisible(!review.isDraft());
    {
        // A click flips the box at once, but a redraw sets it to the loaded skill's flag, so it
        // shows the stored state until a load brings the new one. After a refused write it is
        // therefore back where it was.
        const QSignalBlocker quiet(m_enabled);
        m_enabled->setChecked(skill.flag(QStringLiteral("enabled")));
    }
    m_enabled->setEnabled(activates);
    m_enabledNote->setText(
        activates ? QStringLiteral("Available for new tasks. Running tasks keep their saved "
                                   "versions.")
                  : QStringLiteral("The project owner manages this skill."));
}

void SkillReviewWidget::askDiscard()
{
    const Confirmation asked = confirmation(
        QStringLiteral("skill-discard-confirmation"), QStringLiteral("Discard this draft?"),
        QStringLiteral("Its instructions will be deleted. The original task stays unchanged."),
        QStringLiteral("Discard draft"), QStringLiteral("skill-discard-confirm"), this);
    SkillReview* review = m_review;
    // asked is a local that is gone when the box finishes, so the two pointers are copied out of
    // it. Closing the box by other means than its discard button leaves the draft as it is.
    connect(asked.box, &QMessageBox::finished, review,
            [review, box = asked.box, action = asked.action] {
                if (box->clickedButton() == action)
                    review->startAct(SkillAction::discard());
            });
    asked.box->open();
}
