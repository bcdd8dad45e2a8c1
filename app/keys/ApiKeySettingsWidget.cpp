/*
 * Draws the API keys page from an ApiKeySettings object and hands presses back to it. A changed
 * signal empties the content column and builds it again from the current state, so the rows keep
 * nothing of their own beyond a copy of their key record. Rotate and Revoke first record the key
 * and action in the settings object, then send confirm from a dialog. A secret arrives through
 * secretChanged and opens a sheet, whose end calls closeSecret.
 */
#include "app/keys/ApiKeySettingsWidget.h"

#include "app/keys/ApiKeyFormWidget.h"
#include "app/keys/KeysLook.h"
#include "app/keys/SecretViewWidget.h"
#include "app/kit/Confirmation.h"
#include "app/kit/FormPage.h"
#include "app/kit/Look.h"
#include "app/kit/PageHold.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/SheetHost.h"
#include "app/kit/Symbol.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

// The settings object is a child of this widget and is deleted with it. formPage has to run before
// redraw, because m_content has no value until that call is given it.
ApiKeySettingsWidget::ApiKeySettingsWidget(KeysRequest context, QWidget* parent)
    : QWidget(parent), m_settings(new ApiKeySettings(std::move(context), this)), m_form(new QWidget)
{
    setObjectName(QStringLiteral("api-keys"));
    fillWith(this, formPage(m_settings->activity(), m_form, m_content, FormHeight::filling));

    connect(m_settings, &ApiKeySettings::changed, this, &ApiKeySettingsWidget::redraw);
    connect(m_settings, &ApiKeySettings::secretChanged, this, &ApiKeySettingsWidget::showSecret);
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, m_settings, &ApiKeySettings::reload);
    // Draws the state before any answer, then starts the load. Both signals are connected by now,
    // so a change made during the load reaches the page.
    redraw();
    m_settings->reload();
}

void ApiKeySettingsWidget::redraw()
{
    // Disabling the whole form while a load or action runs keeps a second press from starting
    // another one.
    m_form->setEnabled(!m_settings->busy());
    KeysLook::clear(m_content);
    // With no overview yet the column stays blank, so "No keys yet." is not claimed before an
    // answer has said so.
    if (!m_settings->loaded())
        return;
    if (const std::optional<QString> off = m_settings->offText()) {
        QLabel* line = KeysLook::orange(*off);
        line->setObjectName(QStringLiteral("api-key-off"));
        m_content->addWidget(line);
    }

    // section takes this pointer by reference and sets it to the layout of the new group; the rows
    // are then added through it.
    QBoxLayout* api = nullptr;
    m_content->addWidget(KeysLook::section(QStringLiteral("Your API"), api));
    api->addWidget(KeysLook::labeled(QStringLiteral("Base URL"), m_settings->baseUrl()));
    auto* copy =
        new QPushButton(symbol(QStringLiteral("doc.on.doc")), QStringLiteral("Copy base URL"));
    copy->setObjectName(QStringLiteral("api-key-copy-base"));
    connect(copy, &QPushButton::clicked, m_settings, &ApiKeySettings::copyBaseUrl);
    api->addWidget(copy, 0, Qt::AlignLeft);
    api->addWidget(KeysLook::labeled(QStringLiteral("Today"), m_settings->today()));
    api->addWidget(KeysLook::labeled(QStringLiteral("Keys"), m_settings->keyCount()));
    api->addWidget(
        KeysLook::caption(QStringLiteral("OpenAI-compatible. Send Authorization: Bearer <key>.")));

    QBoxLayout* keys = nullptr;
    m_content->addWidget(KeysLook::section(QStringLiteral("Keys"), keys));
    const QList<Record> all = m_settings->keys();
    if (all.isEmpty())
        keys->addWidget(KeysLook::secondary(QStringLiteral("No keys yet.")));
    for (const Record& key : all)
        keys->addWidget(keyRow(key));

    auto* create = new QPushButton(symbol(QStringLiteral("plus")), QStringLiteral("Create key"));
    create->setObjectName(QStringLiteral("api-key-create"));
    create->setEnabled(m_settings->canCreate());
    connect(create, &QPushButton::clicked, this, &ApiKeySettingsWidget::openCreate);
    m_content->addWidget(create, 0, Qt::AlignLeft);
    m_content->addStretch(1);
}

// Builds one key's row. redraw throws the row away and builds a new one, so a change to a key
// shows up by way of a new record, not by updating these labels.
QWidget* ApiKeySettingsWidget::keyRow(const Record& key)
{
    auto* row = new QWidget;
    auto* lines = new QVBoxLayout(row);
    lines->setContentsMargins(0, 4, 0, 4);
    lines->setSpacing(4);
    lines->addWidget(KeysLook::plain(key.text(QStringLiteral("name"))));
    lines->addWidget(KeysLook::caption(ApiKeySettings::keyLine(key)));
    lines->addWidget(KeysLook::caption(ApiKeySettings::keyUsage(key)));
    auto* rotate = new QPushButton(QStringLiteral("Rotate"));
    // The id makes the names distinct between rows: a key with id "k1" gets "api-key-rotate-k1"
    // and "api-key-revoke-k1".
    rotate->setObjectName(QStringLiteral("api-key-rotate-") + key.text(QStringLiteral("id")));
    auto* revoke = new QPushButton(QStringLiteral("Revoke"));
    revoke->setObjectName(QStringLiteral("api-key-revoke-") + key.text(QStringLiteral("id")));
    Look::makeDestructive(*revoke);
    // The lambdas copy the record, since the list that redraw walks is a local one and is gone by
    // the time a button is pressed.
    connect(rotate, &QPushButton::clicked, this,
            [this, key] { ask(key, ApiKeySettings::Action::rotate); });
    connect(revoke, &QPushButton::clicked, this,
            [this, key] { ask(key, ApiKeySettings::Action::revoke); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(rotate);
    buttons->addWidget(revoke);
    buttons->addStretch(1);
    lines->addLayout(buttons);
    return row;
}

void ApiKeySettingsWidget::ask(const Record& key, ApiKeySettings::Action action)
{
    // The settings object must learn the key and action first: confirmTitle and confirmMessage
    // take no arguments and are read just below. The title is also used as the text of the
    // confirming button.
    m_settings->ask(key, action);
    const Confirmation asked = confirmation(
        QStringLiteral("api-key-confirm"), m_settings->confirmTitle(), m_settings->confirmMessage(),
        m_settings->confirmTitle(), QStringLiteral("api-key-confirmed"), this);
    connect(asked.action, &QPushButton::clicked, m_settings, &ApiKeySettings::confirm);
    // open returns at once and the answer comes later through the connection above, so nothing
    // after this line may count on a decision.
    asked.box->open();
}

void ApiKeySettingsWidget::openCreate()
{
    // The form's callback may run after this page is gone, so it holds a guarded pointer and loads
    // the list again just when the settings object still exists.
    const QPointer<ApiKeySettings> settings = m_settings;
    auto* form = new ApiKeyFormWidget(m_settings->context(), m_settings->models(),
                                      [settings]() -> QCoro::Task<void> {
                                          if (settings)
                                              co_await settings->load(true);
                                      });
    SheetHost::present(form, QStringLiteral("Create API key"), this);
}

// Opens the sheet for a new secret. A signal that leaves no secret, or that comes while a sheet is
// still up, opens nothing. m_secretSheet turns null by itself when its sheet is destroyed, which
// lets a later rotation open the next one.
void ApiKeySettingsWidget::showSecret()
{
    const std::optional<QString>& secret = m_settings->secret();
    if (!secret || m_secretSheet)
        return;
    const QPointer<ApiKeySettings> settings = m_settings;
    const QPointer<ApiKeySettingsWidget> self = this;
    // The sheet does not exist yet when this callback is built, so the callback reaches it through
    // self at the time it runs. A captured copy of m_secretSheet would still be null.
    auto* view = new SecretViewWidget(*secret, m_settings->context().copy, [settings, self] {
        if (settings)
            settings->closeSecret();
        if (self && self->m_secretSheet)
            self->m_secretSheet->dismiss();
    });
    // Left only through Done.
    PageHold::of(view).setBusy(true);
    m_secretSheet = SheetHost::present(view, QStringLiteral("Your new key"), this);
    // Drops the secret however the sheet ends, for instance when its window is destroyed without
    // Done. After Done this is a second call to closeSecret, which must therefore accept having
    // nothing left to clear.
    connect(m_secretSheet, &QObject::destroyed, m_settings, &ApiKeySettings::closeSecret);
}
