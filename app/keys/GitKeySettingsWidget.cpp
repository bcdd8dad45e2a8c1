/*
 * Shows the Git keys list and the form for a new key, with a key's own page pushed over them on
 * one stack. The fields are built once and live as long as the page, while the key rows and the
 * project entries are rebuilt at each changed signal. Input goes to GitKeySettings, which emits
 * changed, and redraw then writes the settings back into the widgets. The handlers listen to
 * signals that only a person's input emits, so that writing back does not loop.
 */
#include "app/keys/GitKeySettingsWidget.h"

#include "app/keys/GitKeyViewWidget.h"
#include "app/keys/KeysLook.h"
#include "app/kit/FormLook.h"
#include "app/kit/FormPage.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/ShowText.h"
#include "app/kit/Symbol.h"
#include "client/async/TaskSlot.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

GitKeySettingsWidget::GitKeySettingsWidget(KeysRequest context, QWidget* parent)
    : QWidget(parent), m_settings(new GitKeySettings(std::move(context), this)),
      m_stack(new QStackedWidget(this)), m_form(new QWidget), m_name(new QLineEdit),
      m_project(FormLook::picker()),
      m_create(new QPushButton(symbol(QStringLiteral("plus")), QStringLiteral("Create key")))
{
    setObjectName(QStringLiteral("git-keys"));
    QBoxLayout* formColumn = nullptr;
    // The form is the first page in the stack, so it is the one shown until a key is opened.
    m_stack->addWidget(formPage(m_settings->activity(), m_form, formColumn, FormHeight::filling));
    formColumn->addWidget(KeysLook::section(QStringLiteral("Keys"), m_rows));

    QBoxLayout* fields = nullptr;
    formColumn->addWidget(KeysLook::section(QStringLiteral("New key"), fields));
    m_name->setObjectName(QStringLiteral("git-key-name"));
    m_name->setPlaceholderText(QStringLiteral("Key name"));
    m_project->setObjectName(QStringLiteral("git-key-project"));
    m_project->setToolTip(QStringLiteral("Used in"));
    m_create->setObjectName(QStringLiteral("git-key-create"));
    fields->addWidget(m_name);
    fields->addWidget(KeysLook::plain(QStringLiteral("Used in")));
    fields->addWidget(m_project);
    fields->addWidget(m_create);
    fields->addWidget(KeysLook::caption(QStringLiteral(
        "Velquarin keeps the private half. Add the public key to your Git host, then agents can "
        "push and pull.")));
    formColumn->addStretch(1);
    fillWith(this, m_stack);

    // textEdited fires for typing but not for text set by code, so redraw can fill the field
    // without calling setName again.
    connect(m_name, &QLineEdit::textEdited, m_settings, &GitKeySettings::setName);
    // activated likewise fires only for a choice made by the person. The first entry carries an
    // empty id, which setProject takes as personal.
    connect(m_project, &QComboBox::activated, this,
            [this](int index) { m_settings->setProject(m_project->itemData(index).toString()); });
    connect(m_create, &QPushButton::clicked, m_settings, &GitKeySettings::startCreate);
    connect(m_settings, &GitKeySettings::changed, this, &GitKeySettingsWidget::redraw);
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, m_settings, &GitKeySettings::reload);
    // The first draw shows the fields before any answer; the load comes last, when changed is
    // already connected to redraw.
    redraw();
    m_settings->reload();
}

QWidget* GitKeySettingsWidget::current() const
{
    return m_stack->currentWidget();
}

void GitKeySettingsWidget::redraw()
{
    m_form->setEnabled(!m_settings->busy());
    KeysLook::clear(m_rows);
    // showsEmpty is false while busy, so the line does not flash up during the first load.
    if (m_settings->showsEmpty())
        m_rows->addWidget(KeysLook::secondary(QStringLiteral("No Git keys yet.")));
    for (const Record& key : m_settings->keys()) {
        QBoxLayout* lines = nullptr;
        QPushButton* row =
            RowLook::rowButton(QStringLiteral("git-key-") + key.text(QStringLiteral("id")), lines);
        lines->addWidget(RowLook::passive(FormLook::plain(key.text(QStringLiteral("name")))));
        lines->addWidget(RowLook::passive(RowLook::secondary(GitKeySettings::detail(key))));
        // The row keeps its own copy of the record, because a later load replaces the list this
        // loop refers to.
        connect(row, &QPushButton::clicked, this, [this, key] { open(key); });
        m_rows->addWidget(row);
    }

    // Runs for each typed character too, since setName emits changed and that leads back here.
    showText(*m_name, m_settings->name());
    // Holds back the picker's signals while its entries are cleared, refilled and reselected, so
    // that listeners don't see the steps in between as choices.
    const QSignalBlocker blockProject(m_project);
    m_project->clear();
    m_project->addItem(QStringLiteral("My private chats"), QString());
    for (const Record& project : m_settings->owned())
        m_project->addItem(project.text(QStringLiteral("name")),
                           project.text(QStringLiteral("id")));
    // findData gives -1 when no entry matches, and max turns that into 0, the private chats entry.
    // With owned ids "a" and "b" and project "b", the match is index 2, since the private entry
    // comes first.
    m_project->setCurrentIndex(std::max(0, m_project->findData(m_settings->project())));
    m_create->setEnabled(m_settings->canCreate());
}

// Opens a key's page with two callbacks. After a deletion the page awaits the first, which reloads
// this list, and then calls the second, which pops the page. Both hold guarded pointers, because
// the settings or the stack may be gone by then.
void GitKeySettingsWidget::open(const Record& key)
{
    const QPointer<GitKeySettings> settings = m_settings;
    const QPointer<QStackedWidget> stack = m_stack;
    auto* page = new GitKeyViewWidget(
        m_settings->context(), key,
        [settings]() -> QCoro::Task<void> {
            if (settings)
                co_await settings->load();
        },
        [stack] {
            if (stack)
                KeysLook::pop(stack);
        });
    KeysLook::push(m_stack, page, QStringLiteral("Git keys"), key.text(QStringLiteral("name")));
}
