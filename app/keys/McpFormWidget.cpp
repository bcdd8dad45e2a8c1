/*
 * Builds the MCP connection form and keeps its controls in step with an McpForm, which holds the
 * draft. A handler on each input writes one draft member through McpForm::edit, and the form's
 * changed signal leads to redraw, which writes the draft back into the controls and decides which
 * of them show. Save is wired straight to McpForm, so a new control needs both a handler here and
 * a line in redraw. The form must exist before the layout is built, since the title, the activity
 * rows and the callback text come from it.
 */
#include "app/keys/McpFormWidget.h"

#include "app/keys/KeysLook.h"
#include "app/kit/ActivityRows.h"
#include "app/kit/CloseSheet.h"
#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/PageHold.h"
#include "app/kit/SelectableText.h"
#include "app/kit/ShowChoice.h"
#include "app/kit/ShowText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

// The controls start without a parent; adding them to the layouts below brings them into this
// widget's tree. m_callback and m_warning start null because helpers in the body make them, and
// m_warning must be set before the first redraw uses it.
McpFormWidget::McpFormWidget(KeysRequest context, std::optional<Record> editing,
                             McpForm::Saved saved, QWidget* parent)
    : QWidget(parent), m_fields(new QWidget), m_name(new QLineEdit), m_url(new QLineEdit),
      m_transport(FormLook::picker()), m_auth(FormLook::picker()), m_token(new QLineEdit),
      m_oauth(new QGroupBox(QStringLiteral("OAuth client (optional)"))), m_clientId(new QLineEdit),
      m_clientSecret(new QLineEdit), m_scope(new QLineEdit), m_callback(nullptr),
      m_headers(new MultiLineField), m_warning(nullptr),
      m_allowLan(new QCheckBox(QStringLiteral("Allow this LAN server")))
{
    setObjectName(QStringLiteral("mcp-form"));
    setMinimumWidth(520);
    // The close callback is handed over to be called later, so it holds a QPointer rather than a
    // bare this: once the widget is destroyed the pointer reads null and the call does nothing.
    const QPointer<QWidget> self = this;
    m_form = new McpForm(
        std::move(context), std::move(editing), std::move(saved),
        [self] {
            if (self)
                closeSheet(self);
        },
        this);

    m_name->setObjectName(QStringLiteral("mcp-name"));
    m_name->setPlaceholderText(QStringLiteral("Name"));
    m_url->setObjectName(QStringLiteral("mcp-url"));
    m_url->setPlaceholderText(QStringLiteral("https://mcp.example.com/mcp"));
    m_transport->setObjectName(QStringLiteral("mcp-transport"));
    // The first string is the label, the second the item data that goes into the draft: picking
    // "SSE" stores "sse".
    m_transport->addItem(QStringLiteral("Streamable HTTP"), QStringLiteral("http"));
    m_transport->addItem(QStringLiteral("SSE"), QStringLiteral("sse"));
    m_auth->setObjectName(QStringLiteral("mcp-auth"));
    // redraw compares draft.auth with "token" and "oauth", so those two values must stay the same
    // in both places. With "none", neither the token field nor the OAuth box shows.
    m_auth->addItem(QStringLiteral("OAuth sign-in"), QStringLiteral("oauth"));
    m_auth->addItem(QStringLiteral("Bearer token"), QStringLiteral("token"));
    m_auth->addItem(QStringLiteral("No authentication"), QStringLiteral("none"));
    m_token->setObjectName(QStringLiteral("mcp-token"));
    m_token->setEchoMode(QLineEdit::Password);
    m_clientId->setObjectName(QStringLiteral("mcp-client-id"));
    m_clientId->setPlaceholderText(QStringLiteral("Client ID"));
    m_clientSecret->setObjectName(QStringLiteral("mcp-client-secret"));
    m_clientSecret->setEchoMode(QLineEdit::Password);
    m_scope->setObjectName(QStringLiteral("mcp-scope"));
    m_scope->setPlaceholderText(QStringLiteral("Scopes"));
    m_headers->setObjectName(QStringLiteral("mcp-headers"));
    m_headers->setFont(Look::monospace(m_headers->font()));
    m_headers->setFixedHeight(70);
    m_allowLan->setObjectName(QStringLiteral("mcp-allow-lan"));

    auto* column = new QVBoxLayout(this);
    column->addWidget(KeysLook::title(m_form->title()));
    column->addWidget(new ActivityRows(m_form->activity()));
    auto* fieldsColumn = new QVBoxLayout(m_fields);
    fieldsColumn->setContentsMargins(0, 0, 0, 0);
    auto* main = new QGroupBox;
    auto* grid = new QFormLayout(main);
    grid->addRow(m_name);
    grid->addRow(m_url);
    grid->addRow(QStringLiteral("Transport"), m_transport);
    grid->addRow(QStringLiteral("Authentication"), m_auth);
    grid->addRow(m_token);
    fieldsColumn->addWidget(main);

    auto* oauthRows = new QVBoxLayout(m_oauth);
    oauthRows->addWidget(m_clientId);
    oauthRows->addWidget(m_clientSecret);
    oauthRows->addWidget(m_scope);
    // The address to register with the server's owner, copied by hand.
    m_callback = FormLook::selectable(m_form->callbackFooter());
    m_callback->setFont(Look::scaled(m_callback->font(), 0.85));
    Look::makeSecondary(*m_callback);
    oauthRows->addWidget(m_callback);
    fieldsColumn->addWidget(m_oauth);

    // Null until section() sets it through its second argument, so rows can be added only after
    // that call.
    QBoxLayout* headerRows = nullptr;
    fieldsColumn->addWidget(
        KeysLook::section(QStringLiteral("Custom headers as JSON (optional)"), headerRows));
    headerRows->addWidget(m_headers);
    m_warning = KeysLook::orange(QStringLiteral("A new address keeps no saved token, client secret "
                                                "or headers: enter them again, or {} for no "
                                                "headers."));
    m_warning->setObjectName(QStringLiteral("mcp-address-warning"));
    headerRows->addWidget(m_warning);
    fieldsColumn->addWidget(m_allowLan);
    column->addWidget(m_fields, 1);

    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("mcp-cancel"));
    auto* save = new QPushButton(QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("mcp-save"));
    save->setDefault(true);
    auto* bar = new QHBoxLayout;
    bar->addWidget(cancel);
    bar->addStretch(1);
    bar->addWidget(save);
    column->addLayout(bar);

    connect(cancel, &QPushButton::clicked, this, [this] { closeSheet(this); });
    connect(save, &QPushButton::clicked, m_form, &McpForm::startSave);
    // textEdited fires for typing but not for setText, so a value written by code does not come
    // back as an edit. The member pointer says which draft string the field belongs to, and it is
    // captured by value because bind's arguments are gone when the signal fires.
    const auto bind = [this](QLineEdit* field, QString McpDraft::*member) {
        connect(field, &QLineEdit::textEdited, m_form, [this, member](const QString& text) {
            m_form->edit([&](McpDraft& draft) { draft.*member = text; });
        });
    };
    bind(m_name, &McpDraft::name);
    bind(m_url, &McpDraft::url);
    bind(m_token, &McpDraft::token);
    bind(m_clientId, &McpDraft::clientId);
    bind(m_clientSecret, &McpDraft::clientSecret);
    bind(m_scope, &McpDraft::scope);
    // activated fires when the person picks an item, not when code changes the index, so showing
    // the draft's choice does not count as an edit.
    const auto choose = [this](QComboBox* box, QString McpDraft::*member) {
        connect(box, &QComboBox::activated, m_form, [this, box, member](int index) {
            const QString value = box->itemData(index).toString();
            m_form->edit([&](McpDraft& draft) { draft.*member = value; });
        });
    };
    choose(m_transport, &McpDraft::transport);
    choose(m_auth, &McpDraft::auth);
    // Unlike textEdited, textChanged also fires for text set by code, so this handler cannot tell
    // typing from a write by the program.
    connect(m_headers, &QPlainTextEdit::textChanged, m_form, [this] {
        const QString text = m_headers->toPlainText();
        m_form->edit([&](McpDraft& draft) { draft.headers = text; });
    });
    // toggled also fires when code calls setChecked, which is why redraw blocks the box's signals.
    connect(m_allowLan, &QCheckBox::toggled, m_form,
            [this](bool on) { m_form->edit([&](McpDraft& draft) { draft.allowLan = on; }); });
    // Connected after the controls are built, because redraw uses them without null checks. The
    // call that follows fills them from the starting draft, for which no signal has come.
    connect(m_form, &McpForm::changed, this, &McpFormWidget::redraw);
    redraw();
    PageHold::of(this).follow(&m_form->activity());
}

// Writes the whole draft rather than the one value that moved, so a change the form makes by
// itself reaches the controls too.
void McpFormWidget::redraw()
{
    const McpDraft& draft = m_form->draft();
    // Disabling the container disables the inputs inside it in one step. Cancel and Save lie
    // outside m_fields, so they stay enabled while the form is busy.
    m_fields->setEnabled(!m_form->busy());
    showText(*m_name, draft.name);
    showText(*m_url, draft.url);
    showText(*m_token, draft.token);
    showText(*m_clientId, draft.clientId);
    showText(*m_clientSecret, draft.clientSecret);
    showText(*m_scope, draft.scope);
    showText(*m_headers, draft.headers);
    // A stored kind this version does not offer shows as it is; saving then asks for another.
    showChoice(*m_transport, draft.transport);
    showChoice(*m_auth, draft.auth);
    const bool token = draft.auth == QLatin1String("token");
    // Hiding a field does not clear it: after a switch from "token" to "oauth" the typed token is
    // still in the draft and shows again on switching back.
    m_token->setVisible(token);
    m_token->setPlaceholderText(m_form->tokenTitle());
    m_oauth->setVisible(draft.auth == QLatin1String("oauth"));
    m_clientSecret->setPlaceholderText(m_form->secretTitle());
    m_headers->setPlaceholderText(m_form->headersPlaceholder());
    m_warning->setVisible(m_form->warnsOfAddress());
    m_allowLan->setVisible(m_form->offersLan());
    // Keeps setChecked from firing toggled and so from calling edit() in the middle of a redraw.
    // The block lasts until the function returns, so code added below it runs with the box's
    // signals off as well.
    const QSignalBlocker block(m_allowLan);
    m_allowLan->setChecked(draft.allowLan);
}
