/*
 * Draws the look-up form and, below it, two sections that are visible only when there is something
 * to show. Typing updates the reference in AdminErrors, and the button starts lookup() as a
 * detached task. When the page's data changes, redraw() rebuilds the rows and sets both sections'
 * visibility. Since lookup() empties the data first, an old report gives way before the new answer
 * arrives.
 */
#include "app/admin/AdminErrorsWidget.h"

#include "app/admin/AdminErrors.h"
#include "app/admin/AdminLook.h"
#include "app/admin/AdminPage.h"
#include "app/kit/ActivityRows.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/SelectableText.h"
#include "client/async/TaskSlot.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AdminErrorsWidget::AdminErrorsWidget(const AdminRequest& request, QWidget* parent)
    : QWidget(parent), m_errors(new AdminErrors(request.api, request.account, this)),
      m_lookup(new QPushButton(QStringLiteral("Look up"))), m_report(nullptr),
      m_rows(new QVBoxLayout), m_seen(nullptr), m_response(FormLook::selectable(QString()))
{
    setObjectName(QStringLiteral("admin-errors"));
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    // The callback may be unset, and it may return null; in either case the bar holds nothing but
    // its stretch.
    if (QWidget* web = request.openOnWeb ? request.openOnWeb(this) : nullptr)
        bar->addWidget(web);

    auto* reference = new QLineEdit;
    reference->setObjectName(QStringLiteral("admin-error-reference"));
    reference->setPlaceholderText(QStringLiteral("VQ-\u2026"));
    reference->setAccessibleName(QStringLiteral("Error reference"));
    m_lookup->setObjectName(QStringLiteral("admin-error-lookup"));
    // The reference starts empty, so there is nothing to look up until the first edit.
    m_lookup->setEnabled(false);
    m_response->setObjectName(QStringLiteral("admin-error-public"));

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->addWidget(new ActivityRows(m_errors->page().activity()));
    QBoxLayout* rows = nullptr;
    column->addWidget(FormLook::section(QString(), rows));
    auto* field = new QHBoxLayout;
    field->addWidget(reference, 1);
    field->addWidget(m_lookup);
    rows->addLayout(field);
    rows->addWidget(FormLook::caption(
        QStringLiteral("Reports from the last 30 days. Each lookup is recorded.")));
    // From here on rows points into the new section, so the order of these calls decides which
    // section a widget lands in.
    m_report = FormLook::section(QStringLiteral("Report"), rows);
    m_report->setObjectName(QStringLiteral("admin-error-report"));
    // The report has a layout of its own, which redraw() can empty without touching the section
    // around it.
    rows->addLayout(m_rows);
    column->addWidget(m_report);
    m_seen = FormLook::section(QStringLiteral("What the person saw"), rows);
    rows->addWidget(m_response);
    column->addWidget(m_seen);
    column->addStretch(1);

    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addLayout(bar);
    whole->addWidget(scrolling(form), 1);

    // textEdited fires for the user's edits, not for text set by code.
    connect(reference, &QLineEdit::textEdited, m_errors, [this](const QString& text) {
        m_errors->reference = text;
        m_lookup->setEnabled(m_errors->canLookUp());
    });
    connect(m_lookup, &QPushButton::clicked, m_errors,
            [this] { runDetached(m_errors->lookup(), QStringLiteral("An error look-up")); });
    connect(&m_errors->page(), &AdminPage::dataChanged, this, &AdminErrorsWidget::redraw);
    // Nothing is loaded on opening; this first call hides the two empty sections.
    redraw();
}

void AdminErrorsWidget::redraw()
{
    // Without this, each redraw would add its rows below those of the last report.
    FormLook::clear(m_rows);
    const auto report = m_errors->report();
    m_report->setVisible(m_errors->hasReport());
    for (const auto& [key, value] : report)
        m_rows->addWidget(AdminLook::labeled(key, value));
    const QString response = m_errors->publicResponse();
    m_response->setText(response);
    // A report can come without a public response, so this section is shown or hidden separately
    // from the report.
    m_seen->setVisible(!response.isEmpty());
}
