/*
 * Shows a coworker's access rules as rows, each with a menu of choices or a note that it is not
 * available. Showing the widget or pressing the refresh key loads the rules, and each changed
 * signal makes redraw clear the rows and build them again. A menu choice goes to the access
 * object, which writes it or keeps it waiting. When redraw finds a waiting choice it opens the
 * question box, whose Allow button starts the write and whose closing clears the choice.
 */
#include "app/team/CoworkerAccessWidget.h"

#include "app/kit/Composed.h"
#include "app/kit/Confirmation.h"
#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/PlainAction.h"
#include "app/kit/Problem.h"
#include "app/kit/ScrollingPage.h"
#include "app/team/CoworkerAccess.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

// The title, the problem and the progress text are made once and stay; only m_content is emptied
// and refilled by redraw.
CoworkerAccessWidget::CoworkerAccessWidget(TeamRequest request, QString id, QWidget* parent)
    : QWidget(parent), m_access(new CoworkerAccess(std::move(request), std::move(id), this)),
      m_problem(new Problem), m_progress(FormLook::secondary(QStringLiteral("Loading…"))),
      m_content(new QVBoxLayout)
{
    setObjectName(QStringLiteral("coworker-access"));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* title = FormLook::plain(QStringLiteral("Access"));
    title->setFont(Look::scaled(title->font(), 1.3, QFont::DemiBold));
    column->addWidget(title);
    m_problem->setObjectName(QStringLiteral("access-problem"));
    column->addWidget(m_problem);
    m_progress->setObjectName(QStringLiteral("access-progress"));
    column->addWidget(m_progress);
    column->addLayout(m_content);
    column->addStretch(1);
    fillWith(this, scrolling(page));

    // Uses the platform's standard refresh key, and reloads by the same path as showing the
    // widget.
    auto* reload = new QShortcut(QKeySequence::Refresh, this);
    connect(reload, &QShortcut::activated, m_access, &CoworkerAccess::reload);
    connect(m_access, &CoworkerAccess::changed, this, &CoworkerAccessWidget::redraw);
    redraw();
}

void CoworkerAccessWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Those do not reload; being shown by the application does.
    if (!event->spontaneous())
        m_access->reload();
}

void CoworkerAccessWidget::redraw()
{
    const CoworkerAccess& access = *m_access;
    const Record& rules = access.access();
    // No further choice can be picked while the activity is busy.
    setEnabled(!access.activity().busy());
    m_problem->setText(access.activity().problem());
    // The progress text is for the first load only. A later reload leaves the old rows in view,
    // and a failed first load shows its problem instead.
    m_progress->setVisible(rules.isEmpty() && !access.activity().problem());
    // Has to come before the early return and before new rows are added, or each redraw would add
    // to the last one.
    FormLook::clear(m_content);
    if (rules.isEmpty())
        return;

    const QString name = access.name();
    QBoxLayout* head = nullptr;
    m_content->addWidget(FormLook::section(QString(), head));
    auto* headline = FormLook::plain(name);
    headline->setObjectName(QStringLiteral("access-name"));
    headline->setFont(Look::scaled(headline->font(), 1.0, QFont::DemiBold));
    head->addWidget(headline);
    const Record coworker = rules.object(QStringLiteral("coworker"));
    const QString project = coworker.text(QStringLiteral("projectName"));
    if (!project.isEmpty())
        head->addWidget(FormLook::caption(project));
    if (rules.object(QStringLiteral("autonomy"))
            .object(QStringLiteral("effective"))
            .flag(QStringLiteral("on"))) {
        QLabel* autonomous = FormLook::secondary(
            composed(QStringLiteral("%1 is fully autonomous: these rows don’t ask while it lasts. "
                                    "Turn it off in Access on the web."),
                     {name}));
        autonomous->setObjectName(QStringLiteral("access-autonomous"));
        head->addWidget(autonomous);
    }

    // Set by the section call to the layout inside the new box, which takes the rows, the notes
    // and the footer.
    QBoxLayout* rows = nullptr;
    m_content->addWidget(
        FormLook::section(composed(QStringLiteral("What %1 may do"), {name}), rows));
    bool unavailable = false;
    for (const Record& line : access.lines()) {
        const QString permission = line.text(QStringLiteral("permission"));
        auto* row = new QHBoxLayout;
        row->addWidget(FormLook::plain(CoworkerAccess::title(permission)), 1);
        const QJsonValue applies = line.fields().value(QStringLiteral("applies"));
        // Only an explicit false counts as not available. If applies is missing or is not a
        // boolean, the row keeps its menu.
        if (applies.isBool() && !applies.toBool()) {
            unavailable = true;
            QLabel* off = FormLook::caption(QStringLiteral("Not available"));
            off->setObjectName(QStringLiteral("access-off-") + permission);
            row->addWidget(off);
        } else {
            auto* menuButton = new QToolButton;
            menuButton->setObjectName(QStringLiteral("access-") + permission);
            menuButton->setText(FormLook::asWritten(CoworkerAccess::menuLabel(line)));
            menuButton->setPopupMode(QToolButton::InstantPopup);
            // setMenu does not take ownership, so the button is made the parent and the menu goes
            // when the button does.
            auto* menu = new QMenu(menuButton);
            for (const AccessChoice::Labelled& offered : AccessChoice::coworker(line)) {
                QAction* action = addPlainAction(*menu, offered.label);
                const AccessChoice choice = offered.choice;
                // The handler holds copies of the line and the choice, because both loop variables
                // are gone by the time the person clicks.
                connect(action, &QAction::triggered, m_access,
                        [this, line, choice] { m_access->choose(line, choice); });
            }
            menuButton->setMenu(menu);
            row->addWidget(menuButton);
        }
        rows->addLayout(row);
        // The reason is shown under either kind of row, with a menu or without.
        const QString because = line.text(QStringLiteral("because"));
        if (!because.isEmpty())
            rows->addWidget(FormLook::caption(because));
    }
    // One note stands for all unavailable rows, however many there are.
    if (unavailable) {
        QLabel* note = FormLook::caption(QStringLiteral(
            "Only Tavro can post in your chats and work on your computers for now."));
        note->setObjectName(QStringLiteral("access-note"));
        rows->addWidget(note);
    }
    QLabel* footer =
        FormLook::caption(composed(QStringLiteral("What %1 may do without asking you."), {name}));
    rows->addWidget(footer);

    // A redraw can happen while the box is open, and the choice is still waiting then. Looking for
    // the box by name prevents a second one, so the name here must equal the one ask gives it.
    if (access.asking() && !findChild<QMessageBox*>(QStringLiteral("access-confirm")))
        ask();
}

// Puts the waiting choice to the person without blocking: the box is opened and the two handlers
// below deal with the answer.
void CoworkerAccessWidget::ask()
{
    QMessageBox* box =
        questionBox(QStringLiteral("access-confirm"), QStringLiteral("Allow without asking?"),
                    m_access->askingWords(), this, QMessageBox::Question);
    QPushButton* allow = box->addButton(QStringLiteral("Allow"), QMessageBox::AcceptRole);
    allow->setObjectName(QStringLiteral("access-allow"));
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    cancel->setObjectName(QStringLiteral("access-cancel"));
    const QPointer<CoworkerAccess> access(m_access);
    // The box names its button before it finishes, while the waiting choice is still there.
    connect(box, &QMessageBox::buttonClicked, m_access, [access, allow](QAbstractButton* button) {
        // Any other button starts no write, and neither does a choice that has been cleared
        // meanwhile.
        if (button != allow || !access->asking())
            return;
        // Copied out, since closing the box resets the optional this comes from.
        const CoworkerAccess::Asking waiting = *access->asking();
        access->startWrite(waiting.line, waiting.choice, true);
    });
    // finished follows Allow, Cancel and Escape alike. Without this the choice would go on waiting
    // and the next redraw would ask again.
    connect(box, &QMessageBox::finished, m_access, [access] {
        if (access)
            access->closeAsking();
    });
    box->open();
}
