/*
 * Draws the form for a chat or project over a ChatForm that holds the values. The constructor
 * creates every widget whatever the mode and hides those that get no row, so redraw() can write to
 * all of them without null checks. A user's edit goes to a setter of the form, and the form's
 * changed signal brings the whole state back through redraw(). The connections use signals that
 * only a user's action emits, so these writes never return to the form as edits. present() wraps
 * the widget in a sheet that closes after the form's answer was delivered.
 */
#include "app/window/ChatFormWidget.h"

#include "app/kit/ButtonAccessible.h"
#include "app/kit/FormLook.h"
#include "app/kit/PageHold.h"
#include "app/kit/Problem.h"
#include "app/kit/SheetHost.h"
#include "app/workspace/Workspace.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A picker that gets no row in the form is never adopted by a layout, so the parent set here is
// what owns it and deletes it.
QComboBox* picker(const char* name, QWidget* parent)
{
    QComboBox* box = FormLook::picker(QString::fromLatin1(name));
    box->setParent(parent);
    return box;
}

// One half of the Chat and Agent switch. The button only becomes exclusive once the caller adds it
// to a button group.
QToolButton* segment(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setObjectName(QString::fromLatin1(name));
    button->setCheckable(true);
    ButtonAccessible::expose(*button, ButtonAccessible::Kind::choice);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

} // namespace

// The form is made before the body runs, since the body reads its title, mode and values to choose
// the rows. It keeps references to the workspace's API, account and chat list, so the workspace
// must outlive this widget.
ChatFormWidget::ChatFormWidget(Workspace& workspace, std::optional<QString> projectID,
                               std::optional<Record> chat, bool createProject, ChatForm::Done done,
                               QWidget* parent)
    : QWidget(parent),
      m_form(new ChatForm(workspace.api(), workspace.account(), workspace.chatList(),
                          workspace.alerts(), std::move(projectID), std::move(chat), createProject,
                          std::move(done), this))
{
    setObjectName(QStringLiteral("chat-form"));
    setWindowTitle(m_form->title());
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(m_form->title(), this);
    heading->setObjectName(QStringLiteral("form-title"));
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    layout->addWidget(heading);
    m_problem = new Problem(this);
    m_problem->setObjectName(QStringLiteral("form-failure"));
    layout->addWidget(m_problem);

    auto* form = new QFormLayout;
    layout->addLayout(form);
    m_name = new QLineEdit(m_form->name(), this);
    m_name->setObjectName(QStringLiteral("form-name"));
    m_name->setPlaceholderText(m_form->mode() == ChatForm::Mode::newProject
                                   ? QStringLiteral("Project name")
                                   : QStringLiteral("Chat title"));
    // Nothing else names the field once a title is typed in it.
    m_name->setAccessibleName(m_name->placeholderText());
    // A child outside the layout would still be drawn in the widget's top left corner when the
    // window shows, so a field without a row has to be hidden. The same holds for each else branch
    // below.
    if (m_form->mode() != ChatForm::Mode::newChat)
        form->addRow(m_name);
    else
        m_name->hide();

    m_modeRow = new QWidget(this);
    auto* modes = new QHBoxLayout(m_modeRow);
    modes->setContentsMargins(0, 0, 0, 0);
    modes->setSpacing(0);
    m_chatMode = segment(QStringLiteral("Chat"), "form-mode-chat", m_modeRow);
    m_agentMode = segment(QStringLiteral("Agent"), "form-mode-agent", m_modeRow);
    // A button group is exclusive by default, so a click on the checked button leaves it checked
    // and one mode stays chosen.
    auto* group = new QButtonGroup(m_modeRow);
    group->addButton(m_chatMode);
    group->addButton(m_agentMode);
    modes->addWidget(m_chatMode);
    modes->addWidget(m_agentMode);
    modes->addStretch(1);
    m_engine = picker("form-engine", this);
    m_engine->addItem(QStringLiteral("Pi"), QStringLiteral("pi"));
    m_engine->addItem(QStringLiteral("DSH"), QStringLiteral("dsh"));
    m_project = picker("form-project", this);
    m_model = picker("form-model", this);
    m_thinking = picker("form-thinking", this);
    m_rurur = new QCheckBox(QStringLiteral("Rurur helpers"), this);
    m_rurur->setObjectName(QStringLiteral("form-rurur"));
    m_rururUpdate =
        new QLabel(QStringLiteral("Update this computer\u2019s companion to start helpers."), this);
    m_rururUpdate->setObjectName(QStringLiteral("form-rurur-update"));
    QFont caption = m_rururUpdate->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_rururUpdate->setFont(caption);
    m_memory = new QCheckBox(QStringLiteral("Use memory"), this);
    m_memory->setObjectName(QStringLiteral("form-memory"));

    const bool newChat = m_form->mode() == ChatForm::Mode::newChat;
    const bool project = m_form->mode() == ChatForm::Mode::newProject;
    if (newChat) {
        form->addRow(QStringLiteral("Mode"), m_modeRow);
        form->addRow(QStringLiteral("Engine"), m_engine);
    } else {
        m_modeRow->hide();
        m_engine->hide();
    }
    // Whether the project and memory rows exist is settled once, here. A later change of the
    // form's answer would not add or remove them, as redraw() touches only their content.
    if (m_form->showsProject())
        form->addRow(QStringLiteral("Project"), m_project);
    else
        m_project->hide();
    if (!project) {
        form->addRow(QStringLiteral("Model"), m_model);
        form->addRow(QStringLiteral("Reasoning"), m_thinking);
        // The helper rows are added for every chat form, even if they do not apply yet, because
        // redraw() shows or hides them as the form's choices change.
        form->addRow(m_rurur);
        form->addRow(m_rururUpdate);
    } else {
        for (QWidget* widget :
             {static_cast<QWidget*>(m_model), static_cast<QWidget*>(m_thinking),
              static_cast<QWidget*>(m_rurur), static_cast<QWidget*>(m_rururUpdate)})
            widget->hide();
    }
    if (m_form->showsMemory())
        form->addRow(m_memory);
    else
        m_memory->hide();
    layout->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_cancel->setObjectName(QStringLiteral("form-cancel"));
    m_confirm = buttons->addButton(m_form->confirmTitle(), QDialogButtonBox::AcceptRole);
    m_confirm->setObjectName(QStringLiteral("form-confirm"));
    m_confirm->setDefault(true);
    layout->addWidget(buttons);

    // textEdited, unlike textChanged, stays silent when redraw() sets the text.
    connect(m_name, &QLineEdit::textEdited, m_form, &ChatForm::setName);
    connect(m_chatMode, &QAbstractButton::clicked, m_form,
            [this] { m_form->setChatMode(QStringLiteral("chat")); });
    connect(m_agentMode, &QAbstractButton::clicked, m_form,
            [this] { m_form->setChatMode(QStringLiteral("agent")); });
    // Sends the value stored with the chosen entry, not its label, to the given setter. The
    // activated signal comes only from a user's choice, so fill() can move the current index
    // without calling the setter.
    const auto bind = [this](QComboBox* box, void (ChatForm::*set)(const QString&)) {
        connect(box, &QComboBox::activated, m_form,
                [this, box, set](int index) { (m_form->*set)(box->itemData(index).toString()); });
    };
    bind(m_engine, &ChatForm::setEngine);
    bind(m_project, &ChatForm::setProject);
    bind(m_model, &ChatForm::setModel);
    bind(m_thinking, &ChatForm::setThinking);
    connect(m_rurur, &QCheckBox::clicked, m_form, &ChatForm::setRurur);
    connect(m_memory, &QCheckBox::clicked, m_form, &ChatForm::setMemory);
    connect(m_cancel, &QPushButton::clicked, m_form, &ChatForm::cancel);
    connect(m_confirm, &QPushButton::clicked, m_form, &ChatForm::confirm);
    connect(m_form, &ChatForm::changed, this, &ChatFormWidget::redraw);
    PageHold::of(this).follow(m_form);
    // The project, model and reasoning pickers are still empty at this point; this first pass
    // fills them and sets the checks and enabled states.
    redraw();
}

SheetHost* ChatFormWidget::present(Workspace& workspace, std::optional<QString> projectID,
                                   std::optional<Record> chat, bool createProject,
                                   ChatForm::Done done, QSize size, QWidget* parent)
{
    // The callback has to exist before the sheet does, so both sides share this holder, which is
    // filled once the sheet is made. The QPointer turns null if the sheet is destroyed first, and
    // the callback then skips the dismissal.
    auto host = std::make_shared<QPointer<SheetHost>>();
    auto* content =
        new ChatFormWidget(workspace, std::move(projectID), std::move(chat), createProject,
                           [done = std::move(done), host](std::optional<Record> record) {
                               // The caller's callback runs while the sheet is still up. The sheet
                               // is dismissed afterwards whether or not there is a record.
                               done(std::move(record));
                               if (*host)
                                   (*host)->dismiss();
                           });
    *host = SheetHost::present(content, content->form().title(), parent, size);
    return *host;
}

// Brings a picker in line with the choices and selects the one that stands for the value. The list
// is rebuilt only if a label, a value or the count differs.
void ChatFormWidget::fill(QComboBox& picker, const QList<ChatForm::Choice>& choices,
                          const QString& value)
{
    // Comparing the counts first keeps the loop within both lists, and the loop stops at the first
    // difference.
    bool same = picker.count() == choices.size();
    for (int index = 0; same && index < choices.size(); ++index)
        same = picker.itemText(index) == choices[index].label &&
               picker.itemData(index).toString() == choices[index].value;
    // Rebuilding a picker inside its own activation would pull the list from under it.
    if (!same) {
        picker.clear();
        for (const ChatForm::Choice& choice : choices)
            picker.addItem(choice.label, choice.value);
    }
    // The first match wins: with the values "a", "b", "b", the value "b" gives index 1. A value
    // that is not offered leaves -1, which shows no selection. The index is set even after a
    // rebuild, because adding to an empty picker makes its first entry current.
    int current = -1;
    for (int index = 0; index < choices.size() && current < 0; ++index)
        if (choices[index].value == value)
            current = index;
    picker.setCurrentIndex(current);
}

// Writes the form's whole state into the widgets. It runs on every change, including each one that
// starts in these widgets, so it must be harmless to repeat.
void ChatFormWidget::redraw()
{
    const ChatForm& form = *m_form;
    m_problem->setText(form.problem());
    // Setting the text moves the cursor to the end, which would disturb someone typing in the
    // middle of the name, so equal text is left alone.
    if (m_name->text() != form.name())
        m_name->setText(form.name());
    // An exclusive group refuses to uncheck its checked button. Going from chat to agent, this
    // line changes nothing and the next one moves the check over.
    m_chatMode->setChecked(form.chatMode() == QLatin1String("chat"));
    m_agentMode->setChecked(form.chatMode() == QLatin1String("agent"));
    // An engine that is not in the list gives -1 and leaves the picker blank.
    m_engine->setCurrentIndex(m_engine->findData(form.engine()));
    fill(*m_project, form.projectChoices(), form.project());
    fill(*m_model, form.modelChoices(), form.model());
    fill(*m_thinking, form.thinkingChoices(), form.thinking());
    // In a project form the helper widgets have no row, so they must stay hidden whatever the form
    // answers; showing them would place them over the other fields.
    const bool chatForm = form.mode() != ChatForm::Mode::newProject;
    m_rurur->setVisible(chatForm && form.showsRurur());
    m_rurur->setChecked(form.rurur());
    m_rururUpdate->setVisible(chatForm && form.showsRururUpdate());
    m_memory->setChecked(form.memory());
    m_confirm->setEnabled(form.canConfirm());
    // While a save runs, neither Cancel nor any field responds. Disabling the mode row disables
    // both of its buttons.
    m_cancel->setEnabled(!form.busy());
    for (QWidget* field : {static_cast<QWidget*>(m_name), m_modeRow,
                           static_cast<QWidget*>(m_engine), static_cast<QWidget*>(m_project),
                           static_cast<QWidget*>(m_model), static_cast<QWidget*>(m_thinking),
                           static_cast<QWidget*>(m_rurur), static_cast<QWidget*>(m_memory)})
        field->setEnabled(!form.busy());
    // The flag stays set while the question is open, so this can be reached on several redraws;
    // showMoveQuestion() ignores the repeats.
    if (form.confirmMove())
        showMoveQuestion();
}

void ChatFormWidget::showMoveQuestion()
{
    // The box deletes itself when closed, which clears this QPointer, so a later move can ask
    // again.
    if (m_moveQuestion)
        return;
    m_moveQuestion = new QMessageBox(this);
    m_moveQuestion->setObjectName(QStringLiteral("move-question"));
    m_moveQuestion->setAttribute(Qt::WA_DeleteOnClose);
    m_moveQuestion->setText(
        QStringLiteral("Move this conversation? Project members may see its history and files."));
    QPushButton* move =
        m_moveQuestion->addButton(QStringLiteral("Move chat"), QMessageBox::AcceptRole);
    move->setObjectName(QStringLiteral("move-chat"));
    m_moveQuestion->addButton(QMessageBox::Cancel);
    connect(m_moveQuestion, &QMessageBox::buttonClicked, m_form, [this, move](QAbstractButton* b) {
        if (b == move)
            m_form->move();
        else
            m_form->setConfirmMove(false);
    });
    // Covers a box closed without a click on one of its buttons. Without it the flag would stay
    // set, and the next redraw would ask again.
    connect(m_moveQuestion, &QDialog::rejected, m_form, [this] { m_form->setConfirmMove(false); });
    // open() returns at once, unlike exec(), so the answer arrives through the connections above.
    m_moveQuestion->open();
}
