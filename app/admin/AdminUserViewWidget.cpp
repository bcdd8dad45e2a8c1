/*
 * Shows the form for one person's account and keeps it in step with an AdminUserView. Typing and
 * clicking write straight into the view's public fields, which emits nothing; the view's changed
 * signal brings values back through fill. Signing out and deleting go by way of ask and
 * confirmChanged to askConfirmation, whose box starts the action. While the page is busy the whole
 * form is disabled.
 */
#include "app/admin/AdminUserViewWidget.h"

#include "app/admin/AdminLook.h"
#include "app/admin/AdminPage.h"
#include "app/kit/ActivityRows.h"
#include "app/kit/Confirmation.h"
#include "app/kit/ScrollingPage.h"
#include "client/async/TaskSlot.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QLineEdit* field(const QString& objectName, const QString& placeholder)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    return edit;
}

// Puts a label before its field. The shared minimum width lines the fields up as long as the
// labels fit in it.
QHBoxLayout* labelled(const QString& label, QLineEdit* field)
{
    auto* row = new QHBoxLayout;
    QLabel* name = FormLook::plain(label);
    name->setWordWrap(false);
    name->setMinimumWidth(48);
    row->addWidget(name);
    row->addWidget(field, 1);
    return row;
}

// Handed to runDetached for every action started from this form.
QString what()
{
    return QStringLiteral("A person's page");
}

} // namespace

// Builds the form, connects it in both directions and fills it at the end. The view has already
// called reset in its own constructor, before anything was connected, so the first fill has to be
// called by hand.
AdminUserViewWidget::AdminUserViewWidget(const AdminRequest& request, Record user,
                                         AdminUserView::Changed changed, QWidget* parent)
    : QWidget(parent), m_view(new AdminUserView(request.api, request.account, std::move(user),
                                                std::move(changed), this)),
      m_name(field(QStringLiteral("admin-user-name"), QStringLiteral("Name"))),
      m_email(field(QStringLiteral("admin-user-email"), QStringLiteral("Email"))),
      m_admin(new QCheckBox(QStringLiteral("Administrator"))),
      m_enabled(new QCheckBox(QStringLiteral("Can sign in"))),
      m_disabling(FormLook::caption(
          QStringLiteral("Disabling signs them out everywhere and stops their running agents."))),
      m_password(field(QStringLiteral("admin-user-password"), QStringLiteral("New password"))),
      m_setPassword(new QPushButton(QStringLiteral("Set password"))),
      m_delete(new QPushButton(QStringLiteral("Delete account")))
{
    setObjectName(QStringLiteral("admin-user"));
    m_admin->setObjectName(QStringLiteral("admin-user-admin"));
    m_enabled->setObjectName(QStringLiteral("admin-user-enabled"));
    m_password->setEchoMode(QLineEdit::Password);
    m_setPassword->setObjectName(QStringLiteral("admin-user-set-password"));
    m_delete->setObjectName(QStringLiteral("admin-user-delete"));
    m_disabling->setObjectName(QStringLiteral("admin-user-disabling"));

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->addWidget(new ActivityRows(m_view->page().activity()));
    // Decided once, when the page is built. The same test below hides deletion and locks both
    // check boxes for one's own account, while signing out everywhere stays available.
    if (m_view->me())
        column->addWidget(FormLook::caption(
            QStringLiteral("This is your own account. You cannot remove your own administrator "
                           "role or disable yourself.")));

    QBoxLayout* rows = nullptr;
    column->addWidget(FormLook::section(QStringLiteral("Account"), rows));
    rows->addLayout(labelled(QStringLiteral("Name"), m_name));
    rows->addLayout(labelled(QStringLiteral("Email"), m_email));
    rows->addWidget(m_admin);
    rows->addWidget(m_enabled);
    rows->addWidget(m_disabling);
    auto* save = new QPushButton(QStringLiteral("Save changes"));
    save->setObjectName(QStringLiteral("admin-user-save"));
    rows->addWidget(save);

    column->addWidget(FormLook::section(QStringLiteral("Password"), rows));
    rows->addWidget(m_password);
    rows->addWidget(m_setPassword);
    rows->addWidget(FormLook::caption(
        QStringLiteral("At least 10 characters. Setting it signs them out everywhere.")));

    column->addWidget(FormLook::section(QString(), rows));
    auto* signOut = new QPushButton(QStringLiteral("Sign out everywhere"));
    signOut->setObjectName(QStringLiteral("admin-user-sign-out"));
    rows->addWidget(signOut);
    rows->addWidget(m_delete);
    m_delete->setVisible(!m_view->me());
    m_admin->setEnabled(!m_view->me());
    m_enabled->setEnabled(!m_view->me());
    column->addStretch(1);

    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(scrolling(form));

    // textEdited comes only from the person's typing, not from setText, so fill does not write
    // back into the view.
    connect(m_name, &QLineEdit::textEdited, m_view,
            [this](const QString& text) { m_view->name = text; });
    connect(m_email, &QLineEdit::textEdited, m_view,
            [this](const QString& text) { m_view->email = text; });
    connect(m_admin, &QCheckBox::clicked, m_view, [this](bool on) { m_view->admin = on; });
    // The note depends on the new value, so the field is written before disablingNote is asked. It
    // has to be updated here, as writing the field emits no signal.
    connect(m_enabled, &QCheckBox::clicked, m_view, [this](bool on) {
        m_view->enabled = on;
        m_disabling->setVisible(m_view->disablingNote());
    });
    // Likewise, the button follows each keystroke: it becomes usable at the tenth character and is
    // disabled again below that.
    connect(m_password, &QLineEdit::textEdited, m_view, [this](const QString& text) {
        m_view->password = text;
        m_setPassword->setEnabled(m_view->passwordReady());
    });
    connect(save, &QPushButton::clicked, m_view,
            [this] { runDetached(m_view->saveChanges(), what()); });
    connect(m_setPassword, &QPushButton::clicked, m_view,
            [this] { runDetached(m_view->setPassword(), what()); });
    // Only records the question. The box is opened by askConfirmation when the view emits
    // confirmChanged.
    connect(signOut, &QPushButton::clicked, m_view,
            [this] { m_view->ask(AdminUserView::Pending::signOut); });
    connect(m_delete, &QPushButton::clicked, m_view,
            [this] { m_view->ask(AdminUserView::Pending::deletion); });
    connect(m_view, &AdminUserView::confirmChanged, this, &AdminUserViewWidget::askConfirmation);
    connect(m_view, &AdminUserView::changed, this, &AdminUserViewWidget::fill);
    ScreenActivity& activity = m_view->page().activity();
    // Disabling the form disables every control inside it, so no second action can be started from
    // it while one runs. The form is the context object, so the connection ends with it.
    connect(&activity, &ScreenActivity::busyChanged, form,
            [form, &activity] { form->setEnabled(!activity.busy()); });
    fill();
}

// Copies the view's fields into the controls, after each reset of the view. The check boxes need
// no blocker, because their handlers listen to clicked, which setChecked does not emit.
void AdminUserViewWidget::fill()
{
    const QSignalBlocker blockName(m_name);
    const QSignalBlocker blockEmail(m_email);
    m_name->setText(m_view->name);
    m_email->setText(m_view->email);
    m_admin->setChecked(m_view->admin);
    m_enabled->setChecked(m_view->enabled);
    m_disabling->setVisible(m_view->disablingNote());
    // Setting the same text again would move the cursor to the end, so the field is touched only
    // when it differs, such as when the view has cleared the password after a successful action.
    if (m_password->text() != m_view->password)
        m_password->setText(m_view->password);
    // Needed because setText does not emit textEdited: after the password is cleared, this is what
    // disables the button.
    m_setPassword->setEnabled(m_view->passwordReady());
}

// Opens the box for what is waiting. It is called for every confirmChanged, including the one sent
// when the question is withdrawn.
void AdminUserViewWidget::askConfirmation()
{
    // Nothing waits any more, so this was a withdrawal and no box may open.
    if (!m_view->confirm())
        return;
    // Copied because closing the box empties the view's value before confirmed is called; the
    // handler passes on this copy.
    const AdminUserView::Pending pending = *m_view->confirm();
    const QString title = m_view->confirmTitle();
    // The title serves twice, as the box's title and as the text of its button, so the button
    // names the action it starts.
    const Confirmation asked =
        confirmation(QStringLiteral("admin-user-confirm"), title, m_view->confirmMessage(), title,
                     QStringLiteral("admin-user-confirmed"), this);
    // The box closes before its button's own click arrives here: what waited is taken now.
    connect(asked.action, &QPushButton::clicked, m_view,
            [this, pending] { runDetached(m_view->confirmed(pending), what()); });
    // Closing the box in whichever way withdraws the question, so the same button can ask again
    // later.
    connect(asked.box, &QMessageBox::finished, m_view, [this] { m_view->cancelConfirm(); });
    asked.box->open();
}
