/*
 * Draws the new-account sheet and copies each edit into AdminNewUser, so create() finds the fields
 * up to date without asking the widgets. "Create" starts it as a detached task, and the page's
 * activity reports progress and problems at the top. While the activity is busy the inputs are
 * locked. The sheet closes on "Cancel" or on finished(), so after a failure the typed text is
 * still there.
 */
#include "app/admin/AdminNewUserWidget.h"

#include "app/admin/AdminLook.h"
#include "app/admin/AdminPage.h"
#include "app/kit/ActivityRows.h"
#include "app/kit/CloseSheet.h"
#include "app/kit/PageHold.h"
#include "client/async/TaskSlot.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Normal shows the text as typed, while Password, used for one field below, masks it.
QLineEdit* field(const QString& objectName, QLineEdit::EchoMode echo = QLineEdit::Normal)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    edit->setEchoMode(echo);
    return edit;
}

} // namespace

// The callback is moved on to the form, which runs it after the account has been created.
AdminNewUserWidget::AdminNewUserWidget(const AdminRequest& request, AdminNewUser::Created created,
                                       QWidget* parent)
    : QWidget(parent),
      m_form(new AdminNewUser(request.api, request.account, std::move(created), this))
{
    setObjectName(QStringLiteral("admin-new-user"));
    setMinimumWidth(420);
    QLineEdit* name = field(QStringLiteral("admin-new-name"));
    QLineEdit* email = field(QStringLiteral("admin-new-email"));
    QLineEdit* password = field(QStringLiteral("admin-new-password"), QLineEdit::Password);
    auto* admin = new QCheckBox(QStringLiteral("Administrator"));
    admin->setObjectName(QStringLiteral("admin-new-admin"));
    // The widgets and the form both start empty, so following the user's edits is enough to keep
    // them equal.
    connect(name, &QLineEdit::textEdited, m_form,
            [this](const QString& text) { m_form->name = text; });
    connect(email, &QLineEdit::textEdited, m_form,
            [this](const QString& text) { m_form->email = text; });
    connect(password, &QLineEdit::textEdited, m_form,
            [this](const QString& text) { m_form->password = text; });
    // Unlike clicked, toggled also reports a change made by code, so the form cannot drift from
    // the box.
    connect(admin, &QCheckBox::toggled, m_form, [this](bool on) { m_form->admin = on; });

    // One widget holds all the inputs, so that a single setEnabled() call locks or frees them
    // together.
    auto* fields = new QWidget;
    auto* form = new QFormLayout(fields);
    form->addRow(QStringLiteral("Name"), name);
    form->addRow(QStringLiteral("Email"), email);
    form->addRow(QStringLiteral("Password (10+ characters)"), password);
    form->addRow(admin);
    form->addRow(FormLook::caption(QStringLiteral("Share the password with them privately.")));

    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("admin-new-cancel"));
    // Closes without sending anything; this button is left out of the busy lock below, so it can
    // still be pressed during a run.
    connect(cancel, &QPushButton::clicked, this, [this] { closeSheet(this); });
    auto* create = new QPushButton(QStringLiteral("Create"));
    create->setObjectName(QStringLiteral("admin-new-save"));
    // In a dialog, Enter then presses this button.
    create->setDefault(true);
    connect(create, &QPushButton::clicked, this,
            [this] { runDetached(m_form->create(), QStringLiteral("Creating an account")); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(create);

    auto* column = new QVBoxLayout(this);
    column->addWidget(new ActivityRows(m_form->page().activity()));
    column->addWidget(fields);
    column->addStretch(1);
    column->addLayout(buttons);

    ScreenActivity& activity = m_form->page().activity();
    // Locking "Create" keeps a second click from starting another creation while one is running.
    // When the activity is no longer busy, both are enabled again, so the user can correct the
    // fields and retry.
    connect(&activity, &ScreenActivity::busyChanged, this, [this, fields, create, &activity] {
        fields->setEnabled(!activity.busy());
        create->setEnabled(!activity.busy());
    });
    // finished() comes after the reload, so the sheet stays open until then.
    connect(m_form, &AdminNewUser::finished, this, [this] { closeSheet(this); });
    PageHold::of(this).follow(&m_form->page().activity());
}
