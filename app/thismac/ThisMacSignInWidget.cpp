/*
 * Shows one step of the sign-in, chosen by the face given at construction and fixed from then on.
 * The constructor builds the widgets of that face alone and then calls refresh, which also has to
 * run whenever the view's values change. Because refresh serves all faces, it tests the pointers
 * the builders set, which must be null for widgets that were not built. What the person types or
 * presses goes to the view.
 */
#include "app/thismac/ThisMacSignInWidget.h"

#include "app/kit/Look.h"
#include "app/kit/ShowText.h"
#include "app/kit/Symbol.h"
#include "app/thismac/FormSection.h"
#include "client/async/TaskSlot.h"
#include "host/channel/VelquarinHostInfo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A line with a symbol before it.
QHBoxLayout* symbolLine(const QString& symbolName, QLabel* text)
{
    auto* line = new QHBoxLayout;
    // The symbol shares the label's parent, so the label needs its parent before it is passed in.
    auto* icon = new QLabel(text->parentWidget());
    showSymbol(*icon, symbolName, 18);
    // Keeps the symbol beside the first line of a text that wraps over several.
    icon->setAlignment(Qt::AlignTop);
    line->addWidget(icon);
    // The stretch gives the text all the width that the symbol leaves.
    line->addWidget(text, 1);
    return line;
}

QPushButton* button(const QString& text, const QString& name, QWidget* parent)
{
    auto* pushed = new QPushButton(text, parent);
    pushed->setObjectName(name);
    return pushed;
}

} // namespace

ThisMacSignInWidget::ThisMacSignInWidget(ThisMacView& view, ThisMacView::Face face, QWidget* parent)
    : QWidget(parent), m_view(view), m_face(face)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    switch (face) {
    case ThisMacView::Face::starting:
        starting(*layout);
        break;
    case ThisMacView::Face::code:
        code(*layout);
        break;
    case ThisMacView::Face::acceptance:
        acceptance(*layout);
        break;
    case ThisMacView::Face::unreadable:
        unreadable(*layout);
        break;
    // A face without a case of its own gets the sign-in form.
    default:
        signedOut(*layout);
        break;
    }
    refresh();
}

void ThisMacSignInWidget::signedOut(QVBoxLayout& layout)
{
    QVBoxLayout* section =
        FormSection::add(layout, QStringLiteral("Host Voda work on this computer"),
                         QStringLiteral("this-mac-signed-out"));
    auto* explanation = FormSection::plainLabel(
        QStringLiteral("Let your Velquarin apps run Pi in folders on this computer."),
        QStringLiteral("this-mac-explanation"), false, this);
    section->addLayout(symbolLine(QStringLiteral("laptopcomputer"), explanation));
    // The server is read from the view once, here. refresh leaves this field alone, so it cannot
    // overwrite an address while it is being typed.
    auto* server = new QLineEdit(m_view.server(), this);
    server->setObjectName(QStringLiteral("this-mac-server"));
    server->setMinimumWidth(280);
    FormSection::row(*section, QStringLiteral("Server"), server);
    auto* signIn = button(QStringLiteral("Sign in"), QStringLiteral("this-mac-sign-in"), this);
    Look::makeProminent(*signIn);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(signIn);
    section->addLayout(buttons);
    // Each edit reaches the view at once, so by the time Return or the button calls signIn, which
    // gets no address from here, the view already has the latest text.
    connect(server, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_view.setServer(text); });
    connect(server, &QLineEdit::returnPressed, &m_view, &ThisMacView::signIn);
    connect(signIn, &QPushButton::clicked, &m_view, &ThisMacView::signIn);
}

void ThisMacSignInWidget::unreadable(QVBoxLayout& layout)
{
    QVBoxLayout* section =
        FormSection::add(layout, QStringLiteral("Host Voda work on this computer"),
                         QStringLiteral("this-mac-unreadable"));
    // Made empty; refresh writes the reason, so it can change while this face stays up.
    m_unreadable =
        FormSection::plainLabel(QString(), QStringLiteral("this-mac-unreadable-text"), false, this);
    section->addLayout(symbolLine(QStringLiteral("lock"), m_unreadable));
}

void ThisMacSignInWidget::starting(QVBoxLayout& layout)
{
    QVBoxLayout* section = FormSection::add(layout, QString(), QStringLiteral("this-mac-starting"));
    auto* progress = new QProgressBar(this);
    // A minimum and maximum both at 0 make Qt draw a busy bar without a percentage, as the length
    // of this step is not known.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    section->addWidget(progress);
    section->addWidget(new QLabel(QStringLiteral("Starting sign-in\u2026"), this));
}

void ThisMacSignInWidget::code(QVBoxLayout& layout)
{
    QVBoxLayout* section =
        FormSection::add(layout, QStringLiteral("Sign in"), QStringLiteral("this-mac-code-step"));
    m_code = FormSection::valueLabel(QString(), QStringLiteral("this-mac-code"), this);
    m_code->setFont(Look::monospace(font(), 1.6));
    // The weight is changed on a copy of the label's font, so the monospace family and the size
    // scaled by 1.6 set just before are kept.
    QFont bold = m_code->font();
    bold.setWeight(QFont::DemiBold);
    m_code->setFont(bold);
    FormSection::row(*section, QStringLiteral("Voda"), m_code);
    m_hint = FormSection::plainLabel(QString(), QStringLiteral("this-mac-code-hint"), false, this);
    Look::makeSecondary(*m_hint);
    section->addWidget(m_hint);
    // A field rather than a label: a long address scrolls within it instead of widening the
    // window, and all of it can be selected.
    m_page = new QWidget(this);
    // The address and its copy button sit in one widget, so refresh can show or hide them with a
    // single call.
    auto* pageLine = new QHBoxLayout(m_page);
    pageLine->setContentsMargins(0, 0, 0, 0);
    m_address = new QLineEdit(m_page);
    m_address->setObjectName(QStringLiteral("this-mac-page-address"));
    m_address->setReadOnly(true);
    auto* copy = new QPushButton(QStringLiteral("Copy"), m_page);
    // The window follows the desktop, not the application's scheme.
    copy->setIcon(symbol(QStringLiteral("doc.on.doc"), *copy));
    copy->setObjectName(QStringLiteral("this-mac-copy-page"));
    pageLine->addWidget(m_address, 1);
    pageLine->addWidget(copy);
    section->addWidget(m_page);
    auto* buttons = new QHBoxLayout;
    auto* cancel =
        button(QStringLiteral("Cancel"), QStringLiteral("this-mac-cancel-sign-in"), this);
    auto* again =
        button(QStringLiteral("Open the page again"), QStringLiteral("this-mac-open-page"), this);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(again);
    section->addLayout(buttons);
    // Cancelling here and declining in the acceptance step make the same request to the view; only
    // the description given to runDetached differs.
    connect(cancel, &QPushButton::clicked, this,
            [this] { runDetached(m_view.decline(), QStringLiteral("Cancelling the sign-in")); });
    connect(again, &QPushButton::clicked, &m_view, &ThisMacView::openPageAgain);
    // The address is read from the view at the time of the click, not captured when the button is
    // made, since it can change while the step is shown.
    connect(copy, &QPushButton::clicked, this, [this] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(m_view.unopenedPage());
    });
}

void ThisMacSignInWidget::acceptance(QVBoxLayout& layout)
{
    QVBoxLayout* section =
        FormSection::add(layout, QStringLiteral("Accept remote work on this computer?"),
                         QStringLiteral("this-mac-acceptance"));
    m_approvedBy = FormSection::valueLabel(QString(), QStringLiteral("this-mac-approved-by"), this);
    FormSection::row(*section, QStringLiteral("Approved by"), m_approvedBy);
    // Each sentence of the disclosure gets a line and a symbol of its own. All these labels share
    // one object name, so a search by that name finds several.
    for (const QLatin1String& sentence : VelquarinHostInfo::disclosure) {
        auto* line = FormSection::plainLabel(QString(sentence),
                                             QStringLiteral("this-mac-disclosure"), false, this);
        line->setFont(Look::scaled(line->font(), 0.95));
        section->addLayout(symbolLine(QStringLiteral("info.circle"), line));
    }
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("this-mac-device-name"));
    m_name->setMinimumWidth(240);
    FormSection::row(*section, QStringLiteral("Device name"), m_name);
    auto* buttons = new QHBoxLayout;
    m_decline = button(QStringLiteral("Decline"), QStringLiteral("this-mac-decline"), this);
    // Created without a text because the label depends on the view; refresh sets it before the
    // constructor returns.
    m_accept = button(QString(), QStringLiteral("this-mac-accept"), this);
    Look::makeProminent(*m_accept);
    buttons->addWidget(m_decline);
    buttons->addStretch(1);
    buttons->addWidget(m_accept);
    section->addLayout(buttons);
    // textEdited reports only the person's typing. With textChanged, a name written into the field
    // by refresh would be sent back to the view as if it had been typed.
    connect(m_name, &QLineEdit::textEdited, &m_view, &ThisMacView::setDeviceName);
    connect(m_decline, &QPushButton::clicked, this,
            [this] { runDetached(m_view.decline(), QStringLiteral("Declining the sign-in")); });
    connect(m_accept, &QPushButton::clicked, this,
            [this] { runDetached(m_view.accept(), QStringLiteral("Accepting the sign-in")); });
}

// Writes the view's current values into whichever widgets this face has. It creates nothing and
// may run any number of times.
void ThisMacSignInWidget::refresh()
{
    if (m_unreadable)
        m_unreadable->setText(m_view.unreadable());
    if (m_code)
        m_code->setText(m_view.userVoda());
    if (m_hint)
        m_hint->setText(m_view.codeHint());
    // The address and the copy button are shown only while the view has an unopened page; an empty
    // address hides the whole line.
    if (m_page) {
        showText(*m_address, m_view.unopenedPage());
        m_page->setVisible(!m_view.unopenedPage().isEmpty());
    }
    if (m_approvedBy)
        m_approvedBy->setText(m_view.approvedBy());
    // acceptance creates both answer buttons, so a test of one covers the other. A label
    // containing "R&D" is set as "R&&D", which the button draws as "R&D".
    if (m_accept) {
        // A button reads "&" as a shortcut mark; the e-mail comes from the server.
        m_accept->setText(m_view.acceptLabel().replace(u'&', QStringLiteral("&&")));
        // Both buttons follow the same value, so accepting and declining become available or
        // unavailable together.
        m_accept->setEnabled(m_view.canAnswer());
        m_decline->setEnabled(m_view.canAnswer());
    }
    // The field shows the name the view holds. The person's edits have already gone there through
    // textEdited, so a refresh during typing brings back the same text.
    if (m_name)
        showText(*m_name, m_view.deviceName());
}
