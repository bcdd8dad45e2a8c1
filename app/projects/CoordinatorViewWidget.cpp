/*
 * Draws the coordinator screen with two alternative blocks in one section, one for a project that
 * has a coordinator and one for setting it up. Both are built once in the constructor, and
 * redraw() switches between them by whether the view finds a chat. Input goes to the view, whose
 * changed signal leads back to redraw(). Opening the tools and the web button use functions from
 * the request, and either may be missing.
 */
#include "app/projects/CoordinatorViewWidget.h"

#include "app/kit/CloseSheet.h"
#include "app/kit/FormLook.h"
#include "app/kit/FormPage.h"
#include "app/kit/Look.h"
#include "app/kit/ScrollingPage.h"
#include "client/documents/ServerPage.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

// The request is needed twice. m_request is declared before m_view, so it's copied before the
// original is moved into the view; swapping the two declarations would leave m_request with a
// moved-from value.
CoordinatorViewWidget::CoordinatorViewWidget(ProjectsRequest request, Record project,
                                             QWidget* parent)
    : QWidget(parent), m_request(request),
      m_view(new CoordinatorView(std::move(request), std::move(project), this)),
      m_form(new QWidget), m_present(new QWidget), m_title(FormLook::plain(QString())),
      m_status(FormLook::secondary(QString())), m_absent(new QWidget),
      m_harness(FormLook::picker()), m_setUp(FormLook::button(QStringLiteral("coordinator-set-up"),
                                                              QStringLiteral("Set up coordinator")))
{
    setObjectName(QStringLiteral("coordinator"));
    // formPage() and FormLook::section() hand back the layout to fill through this kind of pointer
    // argument, so it's only usable after the call.
    QBoxLayout* column = nullptr;
    fillWith(this, formPage(m_view->activity(), m_form, column, FormHeight::fitted));

    QBoxLayout* rows = nullptr;
    column->addWidget(FormLook::section(QString(), rows));

    // m_present and m_absent sit in the same section, and their zero margins keep the rows aligned
    // whichever one is visible.
    auto* present = new QVBoxLayout(m_present);
    present->setContentsMargins(0, 0, 0, 0);
    m_title->setObjectName(QStringLiteral("coordinator-title"));
    m_title->setFont(Look::scaled(m_title->font(), 1.1, QFont::DemiBold));
    m_title->setWordWrap(true);
    m_status->setObjectName(QStringLiteral("coordinator-status"));
    present->addWidget(m_title);
    present->addWidget(m_status);
    QPushButton* open =
        FormLook::button(QStringLiteral("coordinator-open"), QStringLiteral("Open coordinator"),
                         QStringLiteral("bubble.left.and.bubble.right"));
    QPushButton* tools =
        FormLook::button(QStringLiteral("coordinator-tools"), QStringLiteral("Agents and progress"),
                         QStringLiteral("person.3"));
    present->addWidget(open, 0, Qt::AlignLeft);
    present->addWidget(tools, 0, Qt::AlignLeft);
    rows->addWidget(m_present);

    auto* absent = new QVBoxLayout(m_absent);
    absent->setContentsMargins(0, 0, 0, 0);
    QLabel* headline = FormLook::plain(QStringLiteral("One place to lead the project"));
    headline->setFont(Look::scaled(headline->font(), 1.1, QFont::DemiBold));
    absent->addWidget(headline);
    QLabel* about = FormLook::secondary(
        QStringLiteral("Give the coordinator an outcome. It plans the work, delegates to agents "
                       "and brings their results back to this conversation."));
    about->setWordWrap(true);
    absent->addWidget(about);
    m_harness->setObjectName(QStringLiteral("coordinator-harness"));
    // The label is what the person sees; the value travels as item data, which the activated
    // handler reads and redraw() searches for.
    for (const CoordinatorView::Harness& harness : CoordinatorView::harnesses())
        m_harness->addItem(harness.label, harness.value);
    auto* picker = new QFormLayout;
    picker->addRow(QStringLiteral("Harness"), m_harness);
    absent->addLayout(picker);
    absent->addWidget(m_setUp, 0, Qt::AlignLeft);
    rows->addWidget(m_absent);

    // Without a webButton function the whole section is left out, so no empty box remains.
    if (m_request.webButton) {
        QBoxLayout* web = nullptr;
        column->addWidget(FormLook::section(QString(), web));
        QWidget* button =
            m_request.webButton(ServerPage(ServerPage::Kind::Coordinator, m_view->project().id()));
        button->setObjectName(QStringLiteral("coordinator-open-on-web"));
        web->addWidget(button, 0, Qt::AlignLeft);
    }

    // activated is sent for a person's choice and not when code sets the index, so redraw() can
    // move the picker without calling setHarness() again.
    connect(m_harness, &QComboBox::activated, m_view,
            [this](int index) { m_view->setHarness(m_harness->itemData(index).toString()); });
    connect(m_setUp, &QPushButton::clicked, m_view, &CoordinatorView::startSetUp);
    connect(open, &QPushButton::clicked, m_view, &CoordinatorView::open);
    connect(tools, &QPushButton::clicked, this, [this] {
        // The chat is looked up at the click because the list may have changed since the last
        // redraw.
        const std::optional<Record> chat = m_view->chat();
        if (chat && m_request.openTools)
            m_request.openTools(*chat, this);
    });
    connect(m_view, &CoordinatorView::changed, this, &CoordinatorViewWidget::redraw);
    connect(m_view, &CoordinatorView::closed, this, [this] { closeSheet(this); });
    // The view emitted its first signals in its own constructor, before these connections existed,
    // so the first state has to be drawn by hand.
    redraw();
}

void CoordinatorViewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The form starts afresh when its page comes to the top, not when the window is restored.
    if (!event->spontaneous())
        m_view->show();
}

void CoordinatorViewWidget::redraw()
{
    // While a set-up runs the form is disabled as a whole, which also keeps a second click from
    // starting another one.
    const bool busy = m_view->busy();
    m_form->setEnabled(!busy);
    const std::optional<Record> chat = m_view->chat();
    m_present->setVisible(chat.has_value());
    m_absent->setVisible(!chat);
    // Without a chat the labels keep their old text, which does no harm as their block is hidden.
    if (chat) {
        m_title->setText(chat->title());
        m_status->setText(CoordinatorView::statusText(*chat));
    }
    // The picker is moved silently to the view's value. findData() looks up the item data, so dsh
    // gives index 1; a value that isn't listed gives -1 and leaves the picker with no selection.
    const QSignalBlocker blockHarness(m_harness);
    m_harness->setCurrentIndex(m_harness->findData(m_view->harness()));
    m_setUp->setText(busy ? QStringLiteral("Setting up…") : QStringLiteral("Set up coordinator"));
}
