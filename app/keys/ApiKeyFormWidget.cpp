/*
 * Draws the new-key form and switches to a view of the secret once a key has been created. Input
 * goes from the controls to m_form, and each `changed` signal from it leads to redraw(), which
 * locks the fields while sending and rebuilds the model rows. When redraw() first finds a secret,
 * showSecret() adds a second page to the stack and turns to it. Closing that view makes the form
 * forget the secret before the sheet closes.
 */
#include "app/keys/ApiKeyFormWidget.h"

#include "app/keys/KeysLook.h"
#include "app/keys/SecretViewWidget.h"
#include "app/kit/ActivityRows.h"
#include "app/kit/CloseSheet.h"
#include "app/kit/FormLook.h"
#include "app/kit/PageHold.h"
#include "app/kit/ScrollingPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

ApiKeyFormWidget::ApiKeyFormWidget(KeysRequest context, QList<Record> models,
                                   ApiKeyForm::Callback finished, QWidget* parent)
    : QWidget(parent), m_context(context),
      m_form(new ApiKeyForm(std::move(context), std::move(models), std::move(finished), this)),
      m_stack(new QStackedWidget), m_fields(new QWidget), m_name(new QLineEdit),
      m_cap(new QLineEdit), m_expiry(FormLook::picker()),
      m_all(new QCheckBox(QStringLiteral("Every current and future model"))),
      m_cancel(new QPushButton(QStringLiteral("Cancel"))),
      m_create(new QPushButton(QStringLiteral("Create")))
{
    setObjectName(QStringLiteral("api-key-form"));
    setMinimumWidth(460);
    m_name->setObjectName(QStringLiteral("api-key-name"));
    m_cap->setObjectName(QStringLiteral("api-key-cap"));
    m_expiry->setObjectName(QStringLiteral("api-key-expiry"));
    m_all->setObjectName(QStringLiteral("api-key-all-models"));
    m_cancel->setObjectName(QStringLiteral("api-key-cancel"));
    m_create->setObjectName(QStringLiteral("api-key-save"));
    m_create->setDefault(true);
    // The item data is the number of days passed to setExpiry(). 0 stands for no expiry, and
    // ApiKeyForm::send() turns it into an absent value.
    m_expiry->addItem(QStringLiteral("Never"), 0);
    m_expiry->addItem(QStringLiteral("In 30 days"), 30);
    m_expiry->addItem(QStringLiteral("In 90 days"), 90);
    m_expiry->addItem(QStringLiteral("In 365 days"), 365);

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(KeysLook::title(QStringLiteral("Create API key")));
    column->addWidget(new ActivityRows(m_form->activity()));
    auto* fieldsColumn = new QVBoxLayout(m_fields);
    fieldsColumn->setContentsMargins(0, 0, 0, 0);
    auto* main = new QGroupBox;
    auto* grid = new QFormLayout(main);
    grid->addRow(QStringLiteral("Name"), m_name);
    grid->addRow(QStringLiteral("Daily token limit (optional)"), m_cap);
    grid->addRow(QStringLiteral("Expires"), m_expiry);
    fieldsColumn->addWidget(main);
    QBoxLayout* modelRows = nullptr;
    fieldsColumn->addWidget(KeysLook::section(QStringLiteral("Models"), modelRows));
    modelRows->addWidget(m_all);
    // A layout of its own below the "every model" box, so redraw() can empty it without removing
    // that box.
    m_models = new QVBoxLayout;
    modelRows->addLayout(m_models);
    column->addWidget(m_fields, 1);
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_cancel);
    bar->addStretch(1);
    bar->addWidget(m_create);
    column->addLayout(bar);
    m_stack->addWidget(page);

    fillWith(this, m_stack);

    connect(m_name, &QLineEdit::textEdited, m_form, &ApiKeyForm::setName);
    connect(m_cap, &QLineEdit::textEdited, m_form, &ApiKeyForm::setCap);
    connect(m_expiry, &QComboBox::activated, this,
            [this](int index) { m_form->setExpiry(m_expiry->itemData(index).toLongLong()); });
    connect(m_all, &QCheckBox::toggled, m_form, &ApiKeyForm::setAllModels);
    connect(m_cancel, &QPushButton::clicked, this, [this] { closeSheet(this); });
    connect(m_create, &QPushButton::clicked, m_form, &ApiKeyForm::startCreate);
    connect(m_form, &ApiKeyForm::changed, this, &ApiKeyFormWidget::redraw);
    redraw();
}

// Runs after each change in the form. It updates the locks, the "every model" box and the model
// rows, but leaves name, limit and expiry alone, since those controls already show what the user
// entered.
void ApiKeyFormWidget::redraw()
{
    if (m_form->secret() && !m_secretShown)
        showSecret();
    const bool sending = m_form->sending();
    m_fields->setEnabled(!sending);
    m_cancel->setEnabled(!sending);
    m_create->setEnabled(!sending);
    // Not closed by accident while a creation runs, nor while the secret shows (Done only).
    PageHold::of(this).setBusy(sending || m_secretShown);
    {
        // Without the blocker a changed tick would call setAllModels(), which emits `changed` and
        // enters redraw() again.
        const QSignalBlocker block(m_all);
        m_all->setChecked(m_form->allModels());
    }
    KeysLook::clear(m_models);
    // With all models allowed there is nothing to pick, so the list stays empty.
    if (m_form->allModels())
        return;
    for (const auto& [id, label] : m_form->offered()) {
        QCheckBox* model = FormLook::checkBox(QStringLiteral("api-key-model-") + id, label);
        // Set before the connection below, so restoring a tick does not count as a choice.
        // Otherwise choose() would emit `changed` and start another redraw in the middle of this
        // loop.
        model->setChecked(m_form->chosen(id));
        connect(model, &QCheckBox::toggled, m_form,
                [this, id](bool on) { m_form->choose(id, on); });
        m_models->addWidget(model);
    }
}

// Needs a secret to be present, which redraw() checks before calling. The flag is set first and
// keeps later redraws from adding another view.
void ApiKeyFormWidget::showSecret()
{
    m_secretShown = true;
    // The view calls back later, so the handler checks that this widget still exists.
    const QPointer<ApiKeyFormWidget> self = this;
    auto* view = new SecretViewWidget(*m_form->secret(), m_context.copy, [self] {
        if (!self)
            return;
        self->m_form->forget();
        closeSheet(self);
    });
    m_stack->addWidget(view);
    m_stack->setCurrentWidget(view);
}
