/*
 * Draws a ConsentCard as rows in a box and turns clicks into calls on it. Each changed() makes
 * redraw() discard the rows and build them from the card's current state, then followAsking()
 * opens or closes the confirmation dialog to match. The dialog's answer goes to confirm() or
 * dismiss() on the card, whose change leads back to redraw(). The card is held by reference and
 * must outlive the widget.
 */
#include "app/tasks/ConsentCardWidget.h"

#include "app/computers/PermissionsViewWidget.h"
#include "app/kit/Confirmation.h"
#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/Problem.h"
#include "app/kit/SelectableText.h"
#include "app/kit/SheetHost.h"
#include "app/kit/Tone.h"
#include "app/tasks/ConsentCard.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* decisionButton(const QString& text, const QString& name = {})
{
    // A project's name may hold "&", which a button would take for a shortcut mark.
    auto* pushed = new QPushButton(FormLook::asWritten(text));
    if (!name.isEmpty())
        pushed->setObjectName(name);
    return pushed;
}

using FormLook::selectable;

using Look::makeDestructive;

} // namespace

ConsentCardWidget::ConsentCardWidget(ConsentCard& card, QWidget* parent)
    : SectionBox(QString(), parent), m_card(card), m_rows(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("consent-card"));
    connect(&m_card, &ConsentCard::changed, this, &ConsentCardWidget::redraw);
    redraw();
}

// The dialog is created for window(), so it doesn't simply go with this widget. deleteLater() lets
// a handler of the dialog that is still running finish first, and the QPointer is null if the
// dialog has already gone.
ConsentCardWidget::~ConsentCardWidget()
{
    if (m_question)
        m_question->deleteLater();
}

void ConsentCardWidget::redraw()
{
    FormLook::clear(m_rows);
    setHeader(m_card.header());
    // The card's button methods don't test m_busy themselves; disabling the whole box is what
    // keeps a second click out while a decision is on its way.
    setEnabled(!m_card.busy());
    auto* problem = new Problem;
    problem->setObjectName(QStringLiteral("consent-problem"));
    problem->setText(m_card.problem());
    m_rows->addWidget(problem);
    m_rows->addWidget(FormLook::plain(m_card.introduction()));

    if (m_card.showsProjects()) {
        auto* block = new QVBoxLayout;
        block->setSpacing(4);
        QLabel* names = FormLook::plain(QStringLiteral("Projects: ") + m_card.pendingNames());
        names->setFont(Look::scaled(font(), 1.0, QFont::Bold));
        block->addWidget(names);
        block->addWidget(FormLook::caption(
            QStringLiteral("Tavro has read these projects. Their context may be included even "
                           "when no files are attached.")));
        auto* manage = decisionButton(QStringLiteral("Manage project permissions"),
                                      QStringLiteral("consent-permissions"));
        Look::makeBorderless(*manage);
        connect(manage, &QPushButton::clicked, this, &ConsentCardWidget::openPermissions);
        block->addWidget(manage, 0, Qt::AlignLeft);
        m_rows->addLayout(block);
    }

    const ConsentPackage& package = m_card.package();
    m_rows->addWidget(selectable(package.objective));
    for (const QString& criterion : package.acceptance)
        m_rows->addWidget(FormLook::secondary(QStringLiteral("• ") + criterion));
    for (const Record& source : package.sources) {
        auto* block = new QVBoxLayout;
        block->setSpacing(2);
        QLabel* line = FormLook::plain(ConsentCard::sourceLine(source));
        line->setFont(Look::scaled(font(), 0.95, QFont::Bold));
        // Without a projectId the source is personal material, so its line is toned to stand out
        // from project sources.
        if (source.text(QStringLiteral("projectId")).isEmpty())
            setTone(*line, Tone::warning);
        block->addWidget(line);
        const QString excerpt = source.text(QStringLiteral("excerpt"));
        if (!excerpt.isEmpty()) {
            SelectableText* quoted = FormLook::selectable(excerpt);
            quoted->setFont(Look::scaled(quoted->font(), 0.85));
            Look::makeSecondary(*quoted);
            block->addWidget(quoted);
        }
        m_rows->addLayout(block);
    }
    QLabel* digest = FormLook::secondary(m_card.digestLine());
    digest->setObjectName(QStringLiteral("consent-digest"));
    digest->setFont(Look::monospace(font(), 0.8));
    m_rows->addWidget(digest);

    auto* allow = decisionButton(m_card.allowLabel(), QStringLiteral("consent-allow"));
    Look::makeProminent(*allow);
    connect(allow, &QPushButton::clicked, &m_card, &ConsentCard::allow);
    m_rows->addWidget(allow, 0, Qt::AlignLeft);
    // A held message gets just send and decline, both acting at once. A task can also be given a
    // lasting permission where the decision is offered, and its decline asks first.
    if (m_card.mode() == ConsentCard::Mode::Message) {
        auto* decline =
            decisionButton(QStringLiteral("Decline message"), QStringLiteral("consent-decline"));
        connect(decline, &QPushButton::clicked, &m_card, &ConsentCard::declineMessage);
        m_rows->addWidget(decline, 0, Qt::AlignLeft);
    } else {
        // The 0 serves only to ask whether this kind of decision is offered. The revision that is
        // sent is looked up by prepareAlways() once the button is pressed.
        if (m_card.offers(Decision::alwaysProject(0))) {
            auto* always = decisionButton(m_card.alwaysProjectLabel(),
                                          QStringLiteral("consent-always-project"));
            always->setEnabled(m_card.alwaysProjectEnabled());
            connect(always, &QPushButton::clicked, &m_card, &ConsentCard::prepareAlways);
            m_rows->addWidget(always, 0, Qt::AlignLeft);
            // Tests the missing name rather than the button's enabled state, because the button is
            // also off while the card is busy.
            if (!m_card.projectName())
                m_rows->addWidget(FormLook::caption(
                    QStringLiteral("This project isn’t known here yet, so it can’t be "
                                   "remembered. Send once, or pull to reload.")));
        }
        if (m_card.offers(Decision::allowProjects())) {
            auto* projects = decisionButton(QStringLiteral("Always allow these projects in this "
                                                           "folder"),
                                            QStringLiteral("consent-allow-projects"));
            // Needs both the computer and the folder to be known by name; if either is missing,
            // the caption below says why the button is off.
            projects->setEnabled(m_card.allowProjectsEnabled());
            connect(projects, &QPushButton::clicked, &m_card, &ConsentCard::askAllowProjects);
            m_rows->addWidget(projects, 0, Qt::AlignLeft);
            if (!m_card.deviceName() || !m_card.folderName())
                m_rows->addWidget(FormLook::caption(
                    QStringLiteral("This computer or folder isn’t known here yet, so it can’t be "
                                   "remembered. Allow once, or pull to reload.")));
        }
        auto* decline =
            decisionButton(QStringLiteral("Decline…"), QStringLiteral("consent-decline"));
        makeDestructive(*decline);
        connect(decline, &QPushButton::clicked, &m_card, &ConsentCard::askDecline);
        m_rows->addWidget(decline, 0, Qt::AlignLeft);
    }
    followAsking();
}

// Brings the dialog in line with the card. Without an Asking an open dialog is closed; with one, a
// dialog is opened unless it already exists, so repeated redraws don't stack up questions.
void ConsentCardWidget::followAsking()
{
    const std::optional<ConsentCard::Asking>& asking = m_card.asking();
    if (!asking) {
        // m_asking is already empty here, so if closing the dialog leads to dismiss(), that
        // returns at once without another changed().
        if (m_question)
            m_question->close();
        return;
    }
    if (m_question)
        return;
    const ConsentCard::Words words = m_card.words(asking->decision, asking->package);
    const bool decline = asking->decision == Decision::decline();
    const Confirmation asked = confirmation(
        QStringLiteral("consent-confirmation"), words.title, words.message,
        decline ? QStringLiteral("Decline and cancel task") : QStringLiteral("Always allow"),
        QStringLiteral("consent-confirm"), window());
    m_question = asked.box;
    // The lambda captures the card and the box but not this widget, which may be gone when the
    // dialog finishes. With the card as receiver, the connection ends when the card does.
    connect(asked.box, &QMessageBox::finished, &m_card,
            [card = &m_card, box = asked.box, action = asked.action] {
                if (box->clickedButton() == action)
                    card->confirm();
                else
                    card->dismiss();
            });
    // open() returns at once and the answer arrives through finished, so redraw() isn't held up by
    // a nested event loop.
    asked.box->open();
}

void ConsentCardWidget::openPermissions()
{
    const TasksRequest& request = m_card.request();
    // The same target field that folderName() looks up, passed as an id so that it works even when
    // the folder's name isn't known.
    const QString folder =
        m_card.task().object(QStringLiteral("target")).text(QStringLiteral("workspaceId"));
    SheetHost::present(new PermissionsViewWidget(request.api, request.chatList, folder),
                       QStringLiteral("Project permissions"), window());
}
