/*
 * Lays out one form that serves both signing in and registering, and keeps it in step with
 * AccountView. Input goes to the view's setters and actions; the change signals of the view and of
 * its Account lead back to redraw(), which reads the whole state again and switches texts,
 * visibility and enabling between the two modes. The widgets are made once and only shown or
 * hidden, so typed text survives a change of mode. The view is held by reference and has to
 * outlive the form.
 */
#include "app/shell/SignInFormWidget.h"

#include "app/account/Account.h"
#include "app/kit/ButtonAccessible.h"
#include "app/kit/Look.h"
#include "app/kit/Problem.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/Symbol.h"
#include "app/shell/AccountView.h"
#include "app/workspace/Workspace.h"
#include "client/async/TaskSlot.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The look shared by all the form's inputs; the caller adds input hints and, for the password, the
// masking. The id becomes the object name, by which a widget can be found.
QLineEdit* field(const QString& id, const QString& placeholder, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(id);
    edit->setPlaceholderText(placeholder);
    edit->setMinimumHeight(34);
    edit->setClearButtonEnabled(false);
    return edit;
}

// Writes the view's value into the field only when it differs, so the cursor stays put while
// the person types.
void showText(QLineEdit& edit, const QString& text)
{
    if (edit.text() != text)
        edit.setText(text);
}

} // namespace

SignInFormWidget::SignInFormWidget(AccountView& view, QWidget* parent)
    : QWidget(parent), m_view(view)
{
    // The page is made without a parent, and is then put in a scroll area that fills this widget,
    // so a small window scrolls the form instead of squeezing it.
    auto* page = new QWidget;
    fillWith(this, scrolling(page));
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 40, 0, 0);
    auto* column = new QWidget(page);
    column->setMaximumWidth(440);
    // Vertically the column never grows beyond its size hint, so spare height stays below the form
    // instead of spreading its rows.
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    // The column takes up to its maximum width before the margins beside it grow.
    centring->addStretch(1);
    // The factors are 1, 100 and 1. On a page 1040 wide the column's share would be about 1020,
    // the maximum caps it at 440, and the remaining 600 is split into 300 on each side. On a page
    // 400 wide it gets about 392.
    centring->addWidget(column, 100, Qt::AlignTop);
    centring->addStretch(1);
    column->setMinimumWidth(320);

    auto* form = new QVBoxLayout(column);
    form->setContentsMargins(28, 28, 28, 28);
    form->setSpacing(18);

    auto* mark = new QLabel(column);
    showSymbol(*mark, QStringLiteral("chevron.left.forwardslash.chevron.right"), 44);
    form->addWidget(mark);

    auto* title = new QLabel(QStringLiteral("Velquarin Voda"), column);
    title->setFont(Look::scaled(font(), 2.1, QFont::Bold));
    auto* intro = new QLabel(
        QStringLiteral("Sign in to your chats, projects and connected computers."), column);
    intro->setWordWrap(true);
    Look::makeSecondary(*intro);
    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(title);
    heading->addWidget(intro);
    form->addLayout(heading);

    auto* fields = new QVBoxLayout;
    fields->setSpacing(10);
    m_name = field(QStringLiteral("name"), QStringLiteral("Your name"), column);
    m_email = field(QStringLiteral("email"), QStringLiteral("Email"), column);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
    m_password = field(QStringLiteral("password"), QStringLiteral("Password"), column);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                    Qt::ImhNoPredictiveText);
    fields->addWidget(m_name);
    fields->addWidget(m_email);
    fields->addWidget(m_password);
    form->addLayout(fields);

    auto* server = new QVBoxLayout;
    server->setSpacing(6);
    m_addressToggle = new QToolButton(column);
    m_addressToggle->setObjectName(QStringLiteral("server-address"));
    // The checked state stands for the address field being unfolded, and the button is exposed to
    // assistive tools as a disclosure, not as a plain button.
    m_addressToggle->setCheckable(true);
    ButtonAccessible::expose(*m_addressToggle, ButtonAccessible::Kind::disclosure);
    m_addressToggle->setAutoRaise(true);
    m_addressToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_addressToggle->setFont(Look::monospace(font(), 0.9));
    m_address = field(QStringLiteral("address"), QStringLiteral("https://"), column);
    m_address->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText);
    server->addWidget(m_addressToggle);
    server->addWidget(m_address);
    form->addLayout(server);

    m_message = new Problem(column);
    m_message->setObjectName(QStringLiteral("form-message"));
    form->addWidget(m_message);

    auto* actions = new QVBoxLayout;
    actions->setSpacing(8);
    m_submit = new QPushButton(column);
    m_submit->setObjectName(QStringLiteral("sign-in"));
    Look::makeProminent(*m_submit);
    m_lengthHint = new QLabel(QStringLiteral("Use at least 10 characters."), column);
    m_lengthHint->setFont(Look::scaled(font(), 0.85));
    Look::makeSecondary(*m_lengthHint);
    m_switch = new QPushButton(column);
    m_switch->setObjectName(QStringLiteral("create-account"));
    Look::makeBorderless(*m_switch);
    m_forgot = new QPushButton(QStringLiteral("Forgot password?"), column);
    m_forgot->setObjectName(QStringLiteral("forgot-password"));
    Look::makeBorderless(*m_forgot);
    auto* demo = new QPushButton(QStringLiteral("Explore offline demo"), column);
    demo->setObjectName(QStringLiteral("offline-demo"));
    Look::makeBorderless(*demo);
    actions->addWidget(m_submit);
    actions->addWidget(m_lengthHint);
    actions->addWidget(m_switch);
    actions->addWidget(m_forgot);
    actions->addWidget(demo);
    form->addLayout(actions);

    // textEdited reports only the person's typing, so the texts redraw() sets do not come back as
    // edits.
    connect(m_name, &QLineEdit::textEdited, &m_view, &AccountView::setName);
    connect(m_email, &QLineEdit::textEdited, &m_view, &AccountView::setEmail);
    connect(m_password, &QLineEdit::textEdited, &m_view, &AccountView::setPassword);
    connect(m_address, &QLineEdit::textEdited, &m_view, &AccountView::setAddress);
    connect(m_password, &QLineEdit::returnPressed, this,
            [this] { runDetached(m_view.signIn(), QStringLiteral("Signing in")); });
    connect(m_submit, &QPushButton::clicked, this, &SignInFormWidget::submit);
    // Unlike textEdited, toggled also fires when redraw() calls setChecked(). That hands the view
    // the value it has just given, and setChecked() with an unchanged value emits nothing, so the
    // exchange ends there.
    connect(m_addressToggle, &QToolButton::toggled, &m_view, &AccountView::setCustom);
    // One button leads both ways. Going back to signing in is immediate, while going to
    // registration first runs a check, and the form changes only when the view reports that it is
    // registering.
    connect(m_switch, &QPushButton::clicked, this, [this] {
        if (m_view.registering())
            m_view.useExistingAccount();
        else
            runDetached(m_view.checkRegistration(), QStringLiteral("The registration check"));
    });
    // This and the demo button only set a state on the view; the form opens nothing itself.
    connect(m_forgot, &QPushButton::clicked, this, [this] { m_view.setRecovery(true); });
    connect(demo, &QPushButton::clicked, this, [this] { m_view.setDemo(true); });

    // A single loop works because these signals have the same signature.
    for (auto signal : {&AccountView::emailChanged, &AccountView::passwordChanged,
                        &AccountView::nameChanged, &AccountView::customChanged,
                        &AccountView::checkingChanged, &AccountView::registeringChanged})
        connect(&m_view, signal, this, &SignInFormWidget::redraw);
    // The address and the message also change in the account itself, so its signals are needed
    // beside the view's.
    connect(&m_view.session(), &Account::addressChanged, this, &SignInFormWidget::redraw);
    connect(&m_view.session(), &Account::messageChanged, this, &SignInFormWidget::redraw);
    // The submit and switch buttons and the address toggle have no text until this first drawing.
    redraw();
}

// Answers a click on the main button. The view is asked again at that moment, because the button's
// enabled state is only as recent as the last redraw().
void SignInFormWidget::submit()
{
    if (m_view.canSubmit())
        runDetached(m_view.signIn(), QStringLiteral("Signing in"));
}

void SignInFormWidget::redraw()
{
    const bool registering = m_view.registering();
    showText(*m_name, m_view.name());
    showText(*m_email, m_view.email());
    showText(*m_password, m_view.password());
    showText(*m_address, m_view.address());
    // The name is asked for only when registering; hidden, the field still keeps its text.
    m_name->setVisible(registering);

    m_addressToggle->setChecked(m_view.custom());
    m_addressToggle->setArrowType(m_view.custom() ? Qt::DownArrow : Qt::RightArrow);
    // The toggle is labelled with the address itself, so the server in use can be read while the
    // field is folded away.
    m_addressToggle->setText(m_view.address());
    m_address->setVisible(m_view.custom());

    m_message->setText(m_view.session().message());

    // Only the label differs between the modes: both go through the view's signIn().
    m_submit->setText(registering ? QStringLiteral("Create account") : QStringLiteral("Sign in"));
    m_submit->setEnabled(m_view.canSubmit());
    m_lengthHint->setVisible(registering);
    m_switch->setText(registering ? QStringLiteral("Use an existing account")
                                  : QStringLiteral("Create account"));
    // Disabled while a registration check runs, so a second one cannot be started from here.
    m_switch->setEnabled(!m_view.checking());
    m_forgot->setVisible(!registering);
}
