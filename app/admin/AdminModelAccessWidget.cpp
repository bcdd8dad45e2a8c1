/*
 * Draws one page of AdminModelAccess as a list of people with a switch each. The constructor
 * builds the fixed frame, connects to the page's data, draws once and starts the load. Every later
 * change of data goes through redraw(), which throws the rows away and builds them again with
 * personRow(). A switch never keeps a state of its own: it asks for the change and waits for new
 * data.
 */
#include "app/admin/AdminModelAccessWidget.h"

#include "app/admin/AdminLook.h"
#include "app/admin/AdminPage.h"
#include "app/kit/ActivityRows.h"
#include "app/kit/ScrollingPage.h"
#include "client/async/TaskSlot.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

AdminModelAccessWidget::AdminModelAccessWidget(AdminModelAccess::Group group,
                                               const AdminRequest& request, QWidget* parent)
    : QWidget(parent), m_access(new AdminModelAccess(group, request.api, request.account, this)),
      m_limit(nullptr), m_people(new QVBoxLayout)
{
    const bool premium = group == AdminModelAccess::Group::premium;
    setObjectName(premium ? QStringLiteral("admin-premium") : QStringLiteral("admin-verified"));
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->addWidget(new ActivityRows(m_access->page().activity()));
    // m_limit stays null on the verified page, and redraw() tests it for that reason.
    if (premium) {
        auto* row = new QHBoxLayout;
        row->addWidget(FormLook::plain(QStringLiteral("Default monthly limit")), 1);
        m_limit = FormLook::secondary(QString());
        m_limit->setObjectName(QStringLiteral("admin-premium-limit"));
        m_limit->setWordWrap(false);
        row->addWidget(m_limit);
        column->addLayout(row);
    }
    QBoxLayout* rows = nullptr;
    column->addWidget(FormLook::section(QStringLiteral("People"), rows));
    // The people have a layout of their own, so redraw() can clear them and leave the heading in
    // place.
    rows->addLayout(m_people);
    column->addStretch(1);

    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(scrolling(form), 1);

    connect(&m_access->page(), &AdminPage::dataChanged, this, &AdminModelAccessWidget::redraw);
    // Draws the page before any answer has come, so the limit label is not blank meanwhile.
    redraw();
    runDetached(m_access->load(), m_access->title());
}

void AdminModelAccessWidget::redraw()
{
    if (m_limit)
        m_limit->setText(m_access->monthlyLimit());
    // All rows are rebuilt, because each one holds the person as it was when drawn.
    FormLook::clear(m_people);
    for (const Record& person : m_access->people())
        m_people->addWidget(personRow(person));
}

QWidget* AdminModelAccessWidget::personRow(const Record& person)
{
    const QString id = person.text(QStringLiteral("id"));
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    text->addWidget(FormLook::plain(m_access->name(person)));
    text->addWidget(FormLook::caption(m_access->caption(person)));
    line->addLayout(text, 1);
    auto* toggle = new QCheckBox;
    // The id makes each switch's object name distinct, even for two people with the same name.
    toggle->setObjectName(QStringLiteral("admin-access-") + id);
    // The switch stands beside the person's name, which a listener hears as its own.
    toggle->setAccessibleName(m_access->name(person));
    toggle->setChecked(m_access->on(person));
    // Administrators and disabled accounts keep a visible but inactive switch.
    toggle->setEnabled(AdminModelAccess::switchable(person));
    // The switch shows the stored value until the reload brings the new one.
    connect(toggle, &QCheckBox::clicked, m_access, [this, toggle, person](bool on) {
        // The click has already flipped the box, so this puts it back. setChecked() does not emit
        // clicked, so the handler is not entered again. It comes before the request because a
        // later redraw may delete this row and its switch.
        toggle->setChecked(m_access->on(person));
        // Sends the state the user asked for, taken from the signal and not from the box just
        // reset.
        runDetached(m_access->setAccess(person, on), m_access->title());
    });
    line->addWidget(toggle);
    return row;
}
