/*
 * Draws the form of one SSH connection and keeps it in step with the SshForm that holds the draft.
 * Data goes round in a loop: an edit in a widget writes one member of the draft through
 * SshForm::edit, and the form's changed signal runs redraw, which writes the draft back into the
 * widgets. The buttons for checking, trusting, saving and removing pass no values along, so what
 * counts is what the draft holds by then. Removal goes through a confirmation first.
 */
#include "app/keys/SshFormWidget.h"

#include "app/keys/KeysLook.h"
#include "app/kit/ActivityRows.h"
#include "app/kit/CloseSheet.h"
#include "app/kit/Confirmation.h"
#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/PageHold.h"
#include "app/kit/ShowText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

SshFormWidget::SshFormWidget(KeysRequest context, Record key, std::optional<Record> editing,
                             QList<Record> others, SshForm::Callback saved, QWidget* parent)
    : QWidget(parent), m_fields(new QWidget), m_alias(new QLineEdit), m_host(new QLineEdit),
      m_port(new QLineEdit), m_user(new QLineEdit), m_jump(FormLook::picker()),
      m_note(new QLineEdit), m_hostKeys(new MultiLineField),
      m_check(new QPushButton(QStringLiteral("Check host keys"))),
      m_trust(new QPushButton(QStringLiteral("Trust these keys"))),
      m_trustFirst(new QCheckBox(QStringLiteral("Trust the first key it sees")))
{
    setObjectName(QStringLiteral("ssh-form"));
    setMinimumWidth(460);
    // The form keeps the close callback and may run it after a save or removal that took a while.
    // The guarded pointer turns the call into nothing once this widget is gone.
    const QPointer<QWidget> self = this;
    m_form = new SshForm(
        std::move(context), std::move(key), std::move(editing), std::move(others), std::move(saved),
        [self] {
            if (self)
                closeSheet(self);
        },
        this);

    m_alias->setObjectName(QStringLiteral("ssh-alias"));
    m_host->setObjectName(QStringLiteral("ssh-host"));
    m_port->setObjectName(QStringLiteral("ssh-port"));
    m_user->setObjectName(QStringLiteral("ssh-user"));
    m_jump->setObjectName(QStringLiteral("ssh-jump"));
    m_note->setObjectName(QStringLiteral("ssh-note"));
    m_hostKeys->setObjectName(QStringLiteral("ssh-host-keys"));
    m_hostKeys->setPlaceholderText(QStringLiteral("ssh-ed25519 AAAA… (or a known_hosts line)"));
    m_hostKeys->setFont(Look::monospace(m_hostKeys->font(), 0.85));
    m_hostKeys->setFixedHeight(80);
    m_check->setObjectName(QStringLiteral("ssh-check"));
    m_trust->setObjectName(QStringLiteral("ssh-trust"));
    m_trustFirst->setObjectName(QStringLiteral("ssh-trust-first"));

    auto* column = new QVBoxLayout(this);
    // These rows sit outside m_fields, so the progress and problem lines are not greyed out with
    // the fields while the form is busy.
    column->addWidget(new ActivityRows(m_form->activity()));
    auto* fieldsColumn = new QVBoxLayout(m_fields);
    fieldsColumn->setContentsMargins(0, 0, 0, 0);
    auto* main = new QGroupBox;
    auto* grid = new QFormLayout(main);
    grid->addRow(QStringLiteral("Alias"), m_alias);
    grid->addRow(QStringLiteral("Host"), m_host);
    grid->addRow(QStringLiteral("Port"), m_port);
    grid->addRow(QStringLiteral("User"), m_user);
    grid->addRow(QStringLiteral("Jump host"), m_jump);
    grid->addRow(QStringLiteral("Note"), m_note);
    fieldsColumn->addWidget(main);

    // The section hands its inner layout back through this pointer, so it has to be made before
    // rows are added to it.
    QBoxLayout* keys = nullptr;
    fieldsColumn->addWidget(KeysLook::section(QStringLiteral("Host keys"), keys));
    keys->addWidget(m_hostKeys);
    keys->addWidget(m_check);
    // An empty place between the two buttons, which redraw fills with one line for each checked
    // key.
    m_checked = new QVBoxLayout;
    keys->addLayout(m_checked);
    keys->addWidget(m_trust);
    keys->addWidget(m_trustFirst);
    keys->addWidget(KeysLook::caption(QStringLiteral(
        "Paste them, or check them: Velquarin connects once and shows the server's keys.")));

    // Decided once, as the widget is built: a connection that is just being added has nothing to
    // remove.
    if (m_form->editing()) {
        QBoxLayout* removeRows = nullptr;
        fieldsColumn->addWidget(KeysLook::section(QString(), removeRows));
        auto* remove = new QPushButton(QStringLiteral("Remove connection"));
        remove->setObjectName(QStringLiteral("ssh-remove"));
        Look::makeDestructive(*remove);
        connect(remove, &QPushButton::clicked, this, &SshFormWidget::askRemove);
        removeRows->addWidget(remove);
    }
    column->addWidget(m_fields, 1);

    // The button bar is not part of m_fields either, so Cancel can still be clicked while the form
    // is busy.
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("ssh-cancel"));
    auto* save = new QPushButton(QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("ssh-save"));
    save->setDefault(true);
    auto* bar = new QHBoxLayout;
    bar->addWidget(cancel);
    bar->addStretch(1);
    bar->addWidget(save);
    column->addLayout(bar);

    connect(cancel, &QPushButton::clicked, this, [this] { closeSheet(this); });
    connect(save, &QPushButton::clicked, m_form, &SshForm::startSave);
    connect(m_check, &QPushButton::clicked, m_form, &SshForm::startCheck);
    connect(m_trust, &QPushButton::clicked, m_form, &SshForm::trustChecked);
    // Ties a line edit to one draft member through a pointer to member: with &SshDraft::port,
    // typing "22" stores "22" in draft.port. It listens to textEdited, which text set by code does
    // not raise, so redraw does not come back here as an edit.
    const auto bind = [this](QLineEdit* field, QString SshDraft::*member) {
        connect(field, &QLineEdit::textEdited, m_form, [this, member](const QString& text) {
            m_form->edit([&](SshDraft& d) { d.*member = text; });
        });
    };
    bind(m_alias, &SshDraft::alias);
    bind(m_host, &SshDraft::host);
    bind(m_port, &SshDraft::port);
    bind(m_user, &SshDraft::user);
    bind(m_note, &SshDraft::note);
    // QPlainTextEdit has no signal for typing alone. textChanged also reports text set by code,
    // such as the keys that trustChecked writes into the draft and redraw then shows.
    connect(m_hostKeys, &QPlainTextEdit::textChanged, m_form, [this] {
        const QString text = m_hostKeys->toPlainText();
        m_form->edit([&](SshDraft& d) { d.hostKeys = text; });
    });
    // activated is raised by a person's choice and not by setCurrentIndex. The "None" row carries
    // an empty id, so choosing it clears the jump host.
    connect(m_jump, &QComboBox::activated, this, [this](int index) {
        const QString id = m_jump->itemData(index).toString();
        m_form->edit([&](SshDraft& d) { d.jumpID = id; });
    });
    // toggled also fires when code changes the box, which is why redraw blocks its signals.
    connect(m_trustFirst, &QCheckBox::toggled, this,
            [this](bool on) { m_form->edit([&](SshDraft& d) { d.trustFirst = on; }); });
    connect(m_form, &SshForm::changed, this, &SshFormWidget::redraw);
    // The first fill: when editing, the values are in the draft before any changed signal arrives
    // here.
    redraw();
    PageHold::of(this).follow(&m_form->activity());
}

// Brings the widgets into line with the form. It runs on each changed signal, so also in the
// middle of typing, and what it writes should not count as a new edit.
void SshFormWidget::redraw()
{
    const SshDraft& draft = m_form->draft();
    // Disabling the container disables all fields in it at once, while each child keeps its own
    // flag. The check button set below therefore stays disabled after a busy spell if there is no
    // host.
    m_fields->setEnabled(!m_form->busy());
    showText(*m_alias, draft.alias);
    showText(*m_host, draft.host);
    showText(*m_port, draft.port);
    showText(*m_user, draft.user);
    showText(*m_note, draft.note);
    showText(*m_hostKeys, draft.hostKeys);
    {
        // The list is built anew each time, which moves the current row; the blocker keeps those
        // moves from being signalled.
        const QSignalBlocker block(m_jump);
        m_jump->clear();
        m_jump->addItem(QStringLiteral("None"), QString());
        for (const auto& [alias, id] : m_form->jumpHosts())
            m_jump->addItem(alias, id);
        // findData gives -1 for an id that is not in the list, and max turns that into row 0,
        // "None". With two jump hosts, the id of the second one gives row 2.
        m_jump->setCurrentIndex(std::max(0, m_jump->findData(draft.jumpID)));
    }
    m_check->setEnabled(m_form->canCheck());
    // The old lines have to go first, or each redraw would add the same keys again below them.
    KeysLook::clear(m_checked);
    for (const Record& hostKey : m_form->checked())
        m_checked->addWidget(KeysLook::caption(hostKey.text(QStringLiteral("type")) +
                                               QLatin1Char(' ') +
                                               hostKey.text(QStringLiteral("fingerprint"))));
    m_trust->setVisible(!m_form->checked().isEmpty());
    // Without the blocker, setChecked would raise toggled and send the draft's own value back as
    // an edit, from inside the redraw that shows it.
    const QSignalBlocker block(m_trustFirst);
    m_trustFirst->setChecked(draft.trustFirst);
    m_trustFirst->setVisible(m_form->offersTrustFirst());
}

// Asks before removing. Opening the box does not wait for an answer: the removal starts from the
// click on its action button, and any other way out leaves the connection as it is.
void SshFormWidget::askRemove()
{
    const Confirmation asked = confirmation(
        QStringLiteral("ssh-remove-confirm"), m_form->removeTitle(), m_form->removeMessage(),
        QStringLiteral("Remove connection"), QStringLiteral("ssh-remove-confirmed"), this);
    connect(asked.action, &QPushButton::clicked, m_form, &SshForm::startRemove);
    asked.box->open();
}
