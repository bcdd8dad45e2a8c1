/*
 * Builds the recovery dialog once and then keeps it in step with RecoveryView. Typing goes to the
 * view through its setters, the two buttons start its submit(), and each change signal of the view
 * leads back to redraw(), which reads the whole state again. The widget decides nothing itself:
 * what is enabled, shown or said comes from the view, which is held by reference and has to
 * outlive the dialog.
 */
#include "app/shell/RecoveryViewWidget.h"

#include "app/account/RecoveryView.h"
#include "app/kit/Look.h"
#include "client/async/TaskSlot.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Makes a line edit for text that should not be read over a shoulder: the characters are masked,
// and input methods are told not to predict or remember them. The reset link gets this too, since
// whoever holds it can set a new password.
QLineEdit* secret(const QString& id, const QString& placeholder, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(id);
    edit->setPlaceholderText(placeholder);
    edit->setEchoMode(QLineEdit::Password);
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    return edit;
}

void showText(QLineEdit& edit, const QString& text)
{
    // setText() moves the cursor to the end, so writing back an equal text after each keystroke
    // would make editing in the middle impossible.
    if (edit.text() != text)
        edit.setText(text);
}

} // namespace

RecoveryViewWidget::RecoveryViewWidget(RecoveryView& view, QWidget* parent)
    : QDialog(parent), m_view(view)
{
    setObjectName(QStringLiteral("account-recovery"));
    setWindowTitle(QStringLiteral("Account recovery"));
    setMinimumSize(450, 420);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(14);

    auto* title = new QLabel(QStringLiteral("Account recovery"), this);
    title->setFont(Look::scaled(font(), 1.35, QFont::DemiBold));
    layout->addWidget(title);

    // Everything a running request must block sits in this one widget, so redraw() can disable it
    // in a single call.
    m_form = new QWidget(this);
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(14);
    // The address is read once here; redraw() does not refresh it.
    auto* address = new QLabel(m_view.address(), m_form);
    address->setFont(Look::scaled(font(), 0.85));
    Look::makeSecondary(*address);
    form->addWidget(address);

    m_request = new QGroupBox(QStringLiteral("Send a reset email"), m_form);
    auto* request = new QVBoxLayout(m_request);
    m_email = new QLineEdit(m_request);
    m_email->setObjectName(QStringLiteral("recovery-email"));
    m_email->setPlaceholderText(QStringLiteral("Email"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
    m_requestLink = new QPushButton(QStringLiteral("Request link"), m_request);
    m_requestLink->setObjectName(QStringLiteral("request-link"));
    request->addWidget(m_email);
    request->addWidget(m_requestLink, 0, Qt::AlignLeft);
    form->addWidget(m_request);

    m_reset = new QGroupBox(QStringLiteral("Already have a reset link?"), m_form);
    auto* reset = new QVBoxLayout(m_reset);
    m_link = secret(QStringLiteral("reset-link"), QStringLiteral("Paste the link from your email"),
                    m_reset);
    m_password = secret(QStringLiteral("new-password"),
                        QStringLiteral("New password (10+ characters)"), m_reset);
    m_resetPassword = new QPushButton(QStringLiteral("Reset password"), m_reset);
    m_resetPassword->setObjectName(QStringLiteral("reset-password"));
    auto* caption = new QLabel(
        QStringLiteral("Resetting signs out other sessions and connected computers."), m_reset);
    caption->setWordWrap(true);
    caption->setFont(Look::scaled(font(), 0.85));
    Look::makeSecondary(*caption);
    reset->addWidget(m_link);
    reset->addWidget(m_password);
    reset->addWidget(m_resetPassword, 0, Qt::AlignLeft);
    reset->addWidget(caption);
    form->addWidget(m_reset);

    m_progress = new QProgressBar(m_form);
    // An empty range makes the bar a busy indicator, as a request reports no share done.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    form->addWidget(m_progress);

    m_status = new QLabel(m_form);
    m_status->setObjectName(QStringLiteral("recovery-status"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addWidget(m_status);
    form->addStretch(1);
    layout->addWidget(m_form, 1);

    // The buttons belong to the dialog and not to the form, so Done still closes it while a
    // request has the form disabled.
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* done = buttons->addButton(QStringLiteral("Done"), QDialogButtonBox::AcceptRole);
    done->setObjectName(QStringLiteral("recovery-done"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    // textEdited comes only from the person's input, not from setText(), so the texts redraw()
    // writes do not return to the view as edits.
    connect(m_email, &QLineEdit::textEdited, &m_view, &RecoveryView::setEmail);
    connect(m_link, &QLineEdit::textEdited, &m_view, &RecoveryView::setLink);
    connect(m_password, &QLineEdit::textEdited, &m_view, &RecoveryView::setPassword);
    // The argument of submit() picks the request: false asks for the e-mail, true sets the new
    // password.
    connect(m_requestLink, &QPushButton::clicked, this, [this] {
        runDetached(m_view.submit(false), QStringLiteral("The reset e-mail request"));
    });
    connect(m_resetPassword, &QPushButton::clicked, this,
            [this] { runDetached(m_view.submit(true), QStringLiteral("The password reset")); });
    // One loop can connect them all because these signals share a signature; redraw() does not
    // need to know which one fired.
    for (auto signal : {&RecoveryView::emailChanged, &RecoveryView::linkChanged,
                        &RecoveryView::passwordChanged, &RecoveryView::busyChanged,
                        &RecoveryView::messageChanged, &RecoveryView::finishedChanged})
        connect(&m_view, signal, this, &RecoveryViewWidget::redraw);
    // The first drawing shows whatever the view already holds, before any signal has come.
    redraw();
}

void RecoveryViewWidget::redraw()
{
    showText(*m_email, m_view.email());
    showText(*m_link, m_view.link());
    showText(*m_password, m_view.password());
    // The whole form ignores input while a request runs.
    m_form->setEnabled(!m_view.busy());
    // Once finished, both groups go and the address, the message and Done remain.
    m_request->setVisible(!m_view.finished());
    m_reset->setVisible(!m_view.finished());
    m_requestLink->setEnabled(m_view.canRequestLink());
    m_resetPassword->setEnabled(m_view.canReset());
    m_progress->setVisible(m_view.busy());
    m_status->setText(m_view.message());
    // An empty message hides the label, so it leaves no gap in the layout.
    m_status->setVisible(!m_view.message().isEmpty());
}
