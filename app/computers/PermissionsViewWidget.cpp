/*
 * Lays out the permissions page and keeps one section widget for each folder id. When the
 * PermissionsView emits changed(), redraw() matches its folders against the sections in m_shown,
 * updating the known ones, creating the new ones and deleting the rest. A section that has turned
 * off a grant calls back into the view's load(), which leads to the next redraw().
 */
#include "app/computers/PermissionsViewWidget.h"

#include "app/computers/FolderPermissionsWidget.h"
#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/Problem.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/Symbol.h"

#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

QWidget* placeholder()
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("permissions-empty"));
    auto* column = new QVBoxLayout(panel);
    auto* icon = new QLabel;
    showSymbol(*icon, QStringLiteral("folder"), 40);
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    QLabel* title = FormLook::plain(QStringLiteral("Connect a folder first"));
    title->setFont(Look::scaled(title->font(), 1.2, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel* description = RowLook::secondary(
        QStringLiteral("Add a folder in Velquarin Voda on your computer, then choose its project "
                       "permissions here."),
        1.0);
    description->setAlignment(Qt::AlignCenter);
    column->addWidget(description);
    return panel;
}

} // namespace

PermissionsViewWidget::PermissionsViewWidget(std::shared_ptr<VudiAPI> api, ChatList& list,
                                             std::optional<QString> folder, QWidget* parent)
    : QWidget(parent), m_view(new PermissionsView(std::move(api), std::move(folder), this)),
      m_list(list), m_problem(new Problem),
      m_loading(RowLook::secondary(QStringLiteral("Loading\u2026"))), m_empty(placeholder()),
      m_sections(new QVBoxLayout)
{
    setObjectName(QStringLiteral("permissions"));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    QLabel* intro = FormLook::plain(
        QStringLiteral("Choose, for each folder on your computers, whether Tavro may send a "
                       "project\u2019s instructions, answers and files there."));
    column->addWidget(intro);
    m_problem->setObjectName(QStringLiteral("permissions-problem"));
    column->addWidget(m_problem);
    column->addWidget(m_loading);
    column->addWidget(m_empty);
    column->addLayout(m_sections);
    for (const QString& footnote :
         {QStringLiteral("Allow covers future tasks and file transfers from that project. Ask "
                         "asks you for each future task. Block stops further project data at the "
                         "next access check; it cannot erase data already delivered to the "
                         "computer."),
          QStringLiteral("App control and Tavro must also be on in the folder, which you turn on "
                         "in Velquarin Voda on the computer.")})
        column->addWidget(RowLook::secondary(footnote, 0.85));
    column->addStretch(1);

    fillWith(this, scrolling(page));
    connect(m_view, &PermissionsView::changed, this, &PermissionsViewWidget::redraw);
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    // Loads the computers and folders again. Sections that stay receive the new folder record
    // through setFolder(), which does not reload their project rows.
    connect(refresh, &QShortcut::activated, m_view, &PermissionsView::reload);
    redraw();
    m_view->reload();
}

void PermissionsViewWidget::redraw()
{
    m_problem->setText(m_view->problem());
    m_loading->setVisible(m_view->loading());
    // Needs a loaded list that is empty. Before the first successful load there is no list, so the
    // page shows the loading text or the problem instead of this hint.
    m_empty->setVisible(m_view->folders() && m_view->folders()->isEmpty());
    // takeAt() hands over the layout item, and deleting that item leaves its widget alive. The
    // sections therefore survive and are added again below in the order of the new list.
    while (QLayoutItem* item = m_sections->takeAt(0))
        delete item;
    QHash<QString, FolderPermissionsWidget*> kept;
    const QPointer<PermissionsView> view = m_view;
    for (const Record& folder : m_view->folders().value_or(QList<Record>())) {
        const QString id = folder.text(QStringLiteral("id"));
        // Sections are told apart by their folder's id; a repeated id shows once.
        if (kept.contains(id))
            continue;
        // Taking a section out of m_shown marks it as still in use. With A and B shown and B and C
        // in the new list, B is taken and updated, C is not found and gets created, and A is left
        // over for removal.
        FolderPermissionsWidget* section = m_shown.take(id);
        if (section) {
            section->permissions().setFolder(folder, m_view->computer(folder));
        } else {
            // Created without a parent, as the section widget adopts it. The callback holds a
            // guarded pointer because a running send() keeps its own copy of it and may outlast
            // the page.
            auto* permissions =
                new FolderPermissions(m_view->api(), m_list, folder, m_view->computer(folder),
                                      [view]() -> QCoro::Task<void> {
                                          if (view)
                                              co_await view->load();
                                      });
            section = new FolderPermissionsWidget(permissions);
        }
        m_sections->addWidget(section);
        kept.insert(id, section);
    }
    // A folder gone from the list takes its section along.
    for (FolderPermissionsWidget* gone : std::as_const(m_shown)) {
        // Hiding and detaching take the section off the page at once, while deletion waits for the
        // event loop. Its own send() may be waiting for the very load that led here, and it checks
        // for the deletion when it resumes.
        gone->hide();
        gone->setParent(nullptr);
        gone->deleteLater();
    }
    // What remains in m_shown has just been given up for deletion, so the map is replaced as a
    // whole and holds no pointer to a removed section.
    m_shown = kept;
}
