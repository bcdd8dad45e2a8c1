/*
 * Draws the model and hours form over a ResearchOptions child object. Showing the widget fills
 * that object from the connection callback, edits go into it through its setters, and its
 * changed() signal makes redraw() copy the values back into the controls. Saving is left to the
 * object, which hands its own values to the save callback, so nothing is read from the controls at
 * that moment.
 */
#include "app/research/ResearchOptionsWidget.h"

#include "app/kit/FormLook.h"
#include "app/research/ResearchLook.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The line edit has no parent yet; adding it to a form row in the constructor gives it one.
QLineEdit* field(const QString& placeholder, const QString& name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    return edit;
}

} // namespace

ResearchOptionsWidget::ResearchOptionsWidget(const ChatList& chatList,
                                             std::function<QString()> timeZone,
                                             ResearchOptions::Save save,
                                             std::function<Record()> connection, QWidget* parent)
    : QWidget(parent),
      m_options(new ResearchOptions(chatList, std::move(timeZone), std::move(save), this)),
      m_connection(std::move(connection)), m_harness(FormLook::picker()),
      m_model(FormLook::picker()), m_runs(ResearchLook::plain(QString())),
      m_fewer(new QPushButton(QStringLiteral("\u2212"))),
      m_more(new QPushButton(QStringLiteral("+"))),
      m_start(field(QStringLiteral("From (HH:MM, empty for any time)"),
                    QStringLiteral("research-from"))),
      m_end(field(QStringLiteral("Until (HH:MM)"), QStringLiteral("research-until"))),
      m_zone(field(QStringLiteral("Time zone"), QStringLiteral("research-zone")))
{
    setObjectName(QStringLiteral("research-options"));
    auto* form = new QFormLayout;
    m_harness->setObjectName(QStringLiteral("research-harness"));
    // The harness list is fixed, so it is filled once; the model list depends on the harness and
    // is rebuilt in redraw(). Each item carries its value as data, and that value, not the label,
    // is what gets stored.
    for (const ResearchOptions::Choice& choice : ResearchOptions::harnesses())
        m_harness->addItem(choice.label, choice.value);
    form->addRow(QStringLiteral("Harness"), m_harness);
    m_model->setObjectName(QStringLiteral("research-model"));
    form->addRow(QStringLiteral("Model"), m_model);
    auto* stepper = new QHBoxLayout;
    m_runs->setObjectName(QStringLiteral("research-runs"));
    m_fewer->setObjectName(QStringLiteral("research-runs-fewer"));
    m_more->setObjectName(QStringLiteral("research-runs-more"));
    stepper->addWidget(m_runs, 1);
    stepper->addWidget(m_fewer);
    stepper->addWidget(m_more);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(form);
    column->addLayout(stepper);
    auto* hours = new QFormLayout;
    hours->addRow(QStringLiteral("From"), m_start);
    hours->addRow(QStringLiteral("Until"), m_end);
    hours->addRow(QStringLiteral("Time zone"), m_zone);
    column->addLayout(hours);
    auto* saveButton = new QPushButton(QStringLiteral("Save options"));
    saveButton->setObjectName(QStringLiteral("research-save-options"));
    column->addWidget(saveButton, 0, Qt::AlignLeft);

    // activated fires only when the person picks an item, so the index set by redraw() never
    // arrives here as a choice.
    connect(m_harness, &QComboBox::activated, this,
            [this](int index) { m_options->setHarness(m_harness->itemData(index).toString()); });
    connect(m_model, &QComboBox::activated, this,
            [this](int index) { m_options->setModel(m_model->itemData(index).toString()); });
    // The buttons pass a direction only; step() applies the bounds and emits the change that
    // updates the label.
    connect(m_fewer, &QPushButton::clicked, this, [this] { m_options->step(-1); });
    connect(m_more, &QPushButton::clicked, this, [this] { m_options->step(1); });
    // Each keystroke is stored at once, so a redraw caused by another control finds these fields
    // already equal to the stored texts.
    connect(m_start, &QLineEdit::textEdited, m_options, &ResearchOptions::setStart);
    connect(m_end, &QLineEdit::textEdited, m_options, &ResearchOptions::setEnd);
    connect(m_zone, &QLineEdit::textEdited, m_options, &ResearchOptions::setZone);
    connect(saveButton, &QPushButton::clicked, m_options, &ResearchOptions::saveOptions);
    connect(m_options, &ResearchOptions::changed, this, &ResearchOptionsWidget::redraw);
    // Draws the default values; the connection is not read until the widget is shown.
    redraw();
}

// Each showing from within the program, such as coming back to this page, overwrites unsaved edits
// with the connection's values.
void ResearchOptionsWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window restored by the desktop (a spontaneous showing) keeps what the person typed.
    if (!event->spontaneous())
        m_options->fill(m_connection());
}

void ResearchOptionsWidget::redraw()
{
    // Changing the index or refilling a combo box emits index signals; the blockers hold them back
    // until the function ends, so a redraw is not reported as a change of selection.
    const QSignalBlocker quietHarness(m_harness);
    // A harness that is not in the list gives index -1, which leaves the box without a selection
    // while the stored value stays as it is and is still saved.
    m_harness->setCurrentIndex(m_harness->findData(m_options->harness()));
    const QSignalBlocker quietModel(m_model);
    // Rebuilt from scratch at each redraw, so a model list that has changed in the chat list
    // appears with the next changed().
    m_model->clear();
    for (const ResearchOptions::Choice& choice : m_options->modelChoices())
        m_model->addItem(choice.label, choice.value);
    // Must follow the refill, since clear() drops the selection. modelChoices() includes the
    // current model even when it is not offered, so there is an entry to find.
    m_model->setCurrentIndex(m_model->findData(m_options->model()));
    m_runs->setText(m_options->concurrencyLabel());
    // Each button follows its own direction: at a count of 1 only "+" is enabled, at 6 only the
    // minus.
    m_fewer->setEnabled(m_options->canStep(-1));
    m_more->setEnabled(m_options->canStep(1));
    for (auto [edit, text] :
         {std::pair{m_start, m_options->start()}, std::pair{m_end, m_options->end()},
          std::pair{m_zone, m_options->zone()}}) {
        // Writing an equal text would still move the cursor to the end, so a field is left alone
        // unless its text differs.
        if (edit->text() != text) {
            const QSignalBlocker quiet(edit);
            edit->setText(text);
        }
    }
}
