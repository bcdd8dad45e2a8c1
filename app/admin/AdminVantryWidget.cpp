/*
 * Builds the form once and afterwards only refreshes its contents. The constructor lays out the
 * widgets, connects them, draws once and starts the load; each dataChanged from the page then
 * calls redraw(), which copies the values from AdminVantry into the labels, the switch and the
 * route rows. The switch and the test button start detached tasks and do not alter the shown
 * values themselves.
 */
#include "app/admin/AdminVantryWidget.h"

#include "app/admin/AdminLook.h"
#include "app/admin/AdminPage.h"
#include "app/admin/AdminVantry.h"
#include "app/kit/ActivityRows.h"
#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/SelectableText.h"
#include "client/async/TaskSlot.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Names this page for every detached task started below.
QString what()
{
    return QStringLiteral("The server Vantry page");
}

// The stretch factors 1 and 2 give the value about twice the label's width.
QHBoxLayout* labelledRow(const QString& label, QWidget* value)
{
    auto* row = new QHBoxLayout;
    row->addWidget(FormLook::plain(label), 1);
    row->addWidget(value, 2);
    return row;
}

} // namespace

AdminVantryWidget::AdminVantryWidget(const AdminRequest& request, QWidget* parent)
    : QWidget(parent), m_vantry(new AdminVantry(request.api, request.account, this)),
      m_message(FormLook::red(QString())), m_address(FormLook::selectable(QString())),
      m_key(FormLook::selectable(QString())),
      m_enabled(new QCheckBox(QStringLiteral("Let people without their own Vantry use the "
                                             "server's"))),
      m_routes(new QVBoxLayout)
{
    setObjectName(QStringLiteral("admin-vantry"));
    m_message->setObjectName(QStringLiteral("admin-vantry-message"));
    m_address->setObjectName(QStringLiteral("admin-vantry-address"));
    m_key->setObjectName(QStringLiteral("admin-vantry-key"));
    Look::makeSecondary(*m_address);
    Look::makeSecondary(*m_key);
    m_enabled->setObjectName(QStringLiteral("admin-vantry-enabled"));
    auto* test = new QPushButton(QStringLiteral("Test connection"));
    test->setObjectName(QStringLiteral("admin-vantry-test"));

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->addWidget(new ActivityRows(m_vantry->page().activity()));
    column->addWidget(m_message);
    QBoxLayout* rows = nullptr;
    // section() points rows at the layout of the section it makes, so it has to run before
    // anything is added through rows.
    column->addWidget(FormLook::section(QString(), rows));
    rows->addLayout(labelledRow(QStringLiteral("Vantry"), m_address));
    rows->addLayout(labelledRow(QStringLiteral("Key"), m_key));
    rows->addWidget(m_enabled);
    rows->addWidget(test);
    rows->addWidget(FormLook::caption(
        QStringLiteral("An optional fallback. Each person connects their own Vantry in Settings "
                       "\u2192 Research. The address, key and hours are edited on the web.")));
    // From here rows means the second section; a widget meant for the first one has to be added
    // above this call.
    column->addWidget(FormLook::section(QStringLiteral("Vantry projects"), rows));
    rows->addLayout(m_routes);
    column->addStretch(1);

    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(scrolling(form), 1);

    // The switch shows the server's value: a click only asks for the change.
    connect(m_enabled, &QCheckBox::clicked, m_vantry, [this](bool on) {
        {
            // Qt has already flipped the box when clicked arrives, so it is put back first, with
            // signals blocked to keep toggled from firing. If the server's value is off, a click
            // passes on as true, the box returns to off, and setEnabled(true) is sent. The box
            // turns on when redraw() reads an enabled value.
            const QSignalBlocker quiet(m_enabled);
            m_enabled->setChecked(m_vantry->enabled());
        }
        runDetached(m_vantry->setEnabled(on), what());
    });
    connect(test, &QPushButton::clicked, m_vantry,
            [this] { runDetached(m_vantry->test(), what()); });
    connect(&m_vantry->page(), &AdminPage::dataChanged, this, &AdminVantryWidget::redraw);
    // The labels start out empty, so one draw before the load gives them their text while the
    // answer is awaited.
    redraw();
    runDetached(m_vantry->load(), what());
}

void AdminVantryWidget::redraw()
{
    m_message->setText(m_vantry->message());
    // Hidden when blank, so that an empty note takes no space in the column.
    m_message->setVisible(!m_vantry->message().isEmpty());
    m_address->setText(m_vantry->address());
    m_key->setText(m_vantry->key());
    {
        // Setting the value from data is not a person's choice, so the box stays silent here.
        const QSignalBlocker quiet(m_enabled);
        m_enabled->setChecked(m_vantry->enabled());
    }
    // Route rows are made anew on each draw, so the old ones must go first; otherwise drawing
    // three routes twice would leave six rows.
    FormLook::clear(m_routes);
    const auto routes = m_vantry->routes();
    if (routes.isEmpty()) {
        QLabel* none = FormLook::secondary(QStringLiteral("No routes."));
        none->setObjectName(QStringLiteral("admin-vantry-no-routes"));
        m_routes->addWidget(none);
    }
    for (const auto& [slug, name] : routes)
        m_routes->addWidget(AdminLook::labeled(slug, name));
}
