/*
 * Puts one text file on screen and turns its controls into calls on a TextFileEditor, which holds
 * the text and the state. Control runs in a loop: a keystroke, a button or the shortcut calls the
 * editor, its changed signal runs redraw, and redraw copies the editor's state back into the
 * widgets. The two message boxes belong to the same loop: redraw opens them from the editor's
 * flags, and each answer is again a call on the editor. The editor is a child of the widget and
 * goes with it.
 */
#include "app/library/TextFileEditorWidget.h"

#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/PageHold.h"
#include "app/kit/PlainMessageBox.h"
#include "app/kit/Problem.h"
#include "app/kit/ScreenActivity.h"
#include "app/kit/Symbol.h"
#include "app/library/TextFileEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

QPushButton* button(const QString& name, const QString& text)
{
    auto* made = new QPushButton(text);
    made->setObjectName(name);
    return made;
}

// The box owns the returned button, so the pointer holds only as long as the box does. Callers
// keep it to compare with clickedButton.
QPushButton* boxButton(QMessageBox* box, const QString& name, const QString& text,
                       QMessageBox::ButtonRole role)
{
    QPushButton* made = box->addButton(text, role);
    made->setObjectName(name);
    return made;
}

} // namespace

// The widgets start without a parent and get one when their layout is set on a widget. m_waiting
// is assigned in the body, so redraw must not run before that point.
TextFileEditorWidget::TextFileEditorWidget(TextEditorRequest request, QWidget* parent)
    : QWidget(parent), m_editor(new TextFileEditor(std::move(request), this)),
      m_problem(new Problem), m_unprotected(new QLabel),
      m_text(new MultiLineField(nullptr, MultiLineField::Tab::typesTab)),
      m_retry(button(QStringLiteral("text-retry"), QStringLiteral("Retry"))),
      m_loading(new QProgressBar),
      m_discard(button(QStringLiteral("text-discard"), QStringLiteral("Discard…"))),
      m_save(button(QStringLiteral("text-save"), QStringLiteral("Save")))
{
    setObjectName(QStringLiteral("text-file-editor"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_discard);
    bar->addStretch(1);
    m_save->setToolTip(QStringLiteral("Save (Ctrl+S)"));
    bar->addWidget(m_save);
    column->addLayout(bar);

    m_problem->setObjectName(QStringLiteral("text-problem"));
    m_problem->setContentsMargins(6, 6, 6, 6);
    column->addWidget(m_problem);

    m_unprotected->setObjectName(QStringLiteral("text-unprotected"));
    // The label is used as a container: it has no text of its own, and this layout holds the
    // symbol and the words. Hiding the label therefore hides the whole notice.
    auto* notice = new QHBoxLayout(m_unprotected);
    notice->setContentsMargins(6, 6, 6, 6);
    auto* shield = new QLabel;
    showSymbol(*shield, QStringLiteral("exclamationmark.shield"), 16);
    notice->addWidget(shield);
    QLabel* words = FormLook::orange(
        QStringLiteral("This server can't protect a save from a change made just before it. "
                       "Update the server to close that gap."));
    words->setWordWrap(true);
    words->setFont(Look::scaled(words->font(), 0.85));
    notice->addWidget(words, 1);
    column->addWidget(m_unprotected);

    m_text->setObjectName(QStringLiteral("text-editor"));
    m_text->setFont(Look::monospace(m_text->font()));
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The text and the waiting panel have the same stretch and are never shown together, so
    // whichever is visible fills the rest of the column.
    column->addWidget(m_text, 1);

    // Stands in for the text until a document is open.
    auto* waiting = new QWidget;
    waiting->setObjectName(QStringLiteral("text-waiting"));
    auto* centred = new QVBoxLayout(waiting);
    centred->addStretch(1);
    centred->addWidget(m_retry, 0, Qt::AlignCenter);
    m_loading->setObjectName(QStringLiteral("text-loading"));
    // An empty range makes the bar a busy indicator, as the length of a load is not known.
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setMaximumWidth(160);
    centred->addWidget(m_loading, 0, Qt::AlignCenter);
    centred->addStretch(1);
    column->addWidget(waiting, 1);
    m_waiting = waiting;

    // The editor's copy is replaced whole on each edit, so the redraw that may follow finds both
    // texts equal and leaves the field alone.
    connect(m_text, &QPlainTextEdit::textChanged, m_editor,
            [this] { m_editor->setText(m_text->toPlainText()); });
    connect(m_retry, &QPushButton::clicked, m_editor, &TextFileEditor::open);
    connect(m_save, &QPushButton::clicked, m_editor, &TextFileEditor::save);
    connect(m_discard, &QPushButton::clicked, m_editor, &TextFileEditor::askToLeave);
    auto* shortcut = new QShortcut(QKeySequence::Save, this);
    // The key works while the focus is inside this widget. With the default window-wide context,
    // two editors in one window would make Ctrl+S ambiguous and neither would save.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] {
        // The shortcut stays enabled when the button is not, so it has to ask canSave itself.
        if (m_editor->canSave())
            m_editor->save();
    });
    connect(m_editor, &TextFileEditor::changed, this, &TextFileEditorWidget::redraw);
    // Unsaved text or a save in flight keeps the editor in front.
    PageHold::of(this).follow(&m_editor->activity());
    // No signal has come yet, so this first call brings the widgets to the editor's starting
    // state.
    redraw();
}

// Qt sends this event at every showing, also when a minimised window comes back, so it relies on
// appear leaving an open file as it is.
void TextFileEditorWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_editor->appear();
}

// Works from the editor's whole state and not from what changed, so it can follow any signal. The
// box pointers and m_title are what it remembers between runs; they keep an alert from opening
// twice and a title from being announced twice.
void TextFileEditorWidget::redraw()
{
    const bool opened = m_editor->document().has_value();
    const bool failed = m_editor->activity().problem().has_value();
    m_problem->setText(m_editor->problemLine());
    m_unprotected->setVisible(m_editor->unprotected());
    m_text->setVisible(opened);
    // After a keystroke the texts are equal and nothing is replaced. That matters because
    // setPlainText moves the cursor to the start and clears the undo history.
    if (m_text->toPlainText() != m_editor->text()) {
        // Without the blocker the replacement would come back through textChanged as if it had
        // been typed, calling setText in the middle of this redraw.
        const QSignalBlocker quiet(m_text);
        m_text->setPlainText(m_editor->text());
    }
    m_waiting->setVisible(!opened);
    // Without a document exactly one of these two shows: Retry when there is a problem, the bar
    // when there is none.
    m_retry->setVisible(!opened && failed);
    m_loading->setVisible(!opened && !failed);
    m_discard->setVisible(m_editor->dirty());
    m_save->setEnabled(m_editor->canSave());

    if (const QString title = m_editor->title(); title != m_title) {
        m_title = title;
        Q_EMIT titleChanged(title);
    }
    PageHold::of(this).setUnsaved(m_editor->dirty());
    // The pointer turns null once the closed box is deleted, so a later conflict gets a new box
    // while repeated redraws do not stack them.
    if (m_editor->conflict() && !m_conflictBox)
        showConflict();
    if (m_editor->leaving() && !m_discardBox)
        showDiscard();
}

void TextFileEditorWidget::showConflict()
{
    auto* box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Someone else saved this file"),
        QStringLiteral("Someone else saved this file"), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("text-conflict"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(QStringLiteral("Your text was not saved, so their change is kept. "
                                           "Copy your text, reload and apply it again."));
    makePlain(*box);
    QPushButton* copy = boxButton(box, QStringLiteral("text-copy"), QStringLiteral("Copy my text"),
                                  QMessageBox::ActionRole);
    QPushButton* reload =
        boxButton(box, QStringLiteral("text-reload"),
                  QStringLiteral("Reload the newest version, dropping my changes"),
                  QMessageBox::DestructiveRole);
    QPushButton* keep = boxButton(box, QStringLiteral("text-keep"), QStringLiteral("Keep editing"),
                                  QMessageBox::RejectRole);
    // Enter and Escape both pick the answer that leaves the text as it is.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    // With custom buttons the answer is read from clickedButton, not from the result code. Any
    // close that is neither copy nor reload counts as keep editing, so the editor always gets an
    // answer.
    connect(box, &QMessageBox::finished, m_editor, [this, box, copy, reload] {
        const QAbstractButton* chosen = box->clickedButton();
        if (chosen == copy)
            m_editor->copyMyText();
        else if (chosen == reload)
            m_editor->reloadNewest();
        else
            m_editor->keepEditing();
    });
    m_conflictBox = box;
    // This returns at once; the answer arrives later through finished, and the event loop goes on
    // meanwhile.
    box->open();
}

void TextFileEditorWidget::showDiscard()
{
    auto* box = new QMessageBox(QMessageBox::Question, m_editor->discardQuestion(),
                                m_editor->discardQuestion(), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("text-discard-question"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    makePlain(*box);
    QPushButton* discard =
        boxButton(box, QStringLiteral("text-discard-changes"), QStringLiteral("Discard changes"),
                  QMessageBox::DestructiveRole);
    QPushButton* keep = boxButton(box, QStringLiteral("text-keep-editing"),
                                  QStringLiteral("Keep editing"), QMessageBox::RejectRole);
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    // Only an explicit press on the discard button drops the text; every other way of closing
    // means stay.
    connect(box, &QMessageBox::finished, m_editor, [this, box, discard] {
        if (box->clickedButton() == discard)
            m_editor->discard();
        else
            m_editor->stay();
    });
    m_discardBox = box;
    box->open();
}
