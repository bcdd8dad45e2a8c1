/*
 * Draws the key policy and passes edits to AdminApi, which holds the state. The stepper writes
 * each new value into maxKeys at once, while the switch and "Save" start detached requests. Every
 * change comes back through redraw(), which sets all the controls from the policy. The constructor
 * connects the signals first, then draws the initial values, then starts the load, so the load's
 * answer finds a listener.
 */
#include "app/admin/AdminApiWidget.h"

#include "app/admin/AdminApi.h"
#include "app/admin/AdminLook.h"
#include "app/admin/AdminPage.h"
#include "app/kit/ActivityRows.h"
#include "app/kit/LabelFor.h"
#include "app/kit/ScrollingPage.h"
#include "client/async/TaskSlot.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QString what()
{
    return QStringLiteral("The API key policy");
}

} // namespace

AdminApiWidget::AdminApiWidget(const AdminRequest& request, QWidget* parent)
    : QWidget(parent), m_policy(new AdminApi(request.api, request.account, this)),
      m_enabled(new QCheckBox(QStringLiteral("Personal API keys"))),
      m_label(FormLook::plain(QString())), m_maxKeys(new QSpinBox),
      m_save(new QPushButton(QStringLiteral("Save")))
{
    setObjectName(QStringLiteral("admin-api"));
    m_enabled->setObjectName(QStringLiteral("admin-api-enabled"));
    m_maxKeys->setObjectName(QStringLiteral("admin-api-max-keys"));
    m_save->setObjectName(QStringLiteral("admin-api-save"));

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->addWidget(new ActivityRows(m_policy->page().activity()));
    // Filled in by section() with the layout that takes the section's rows.
    QBoxLayout* rows = nullptr;
    column->addWidget(FormLook::section(QString(), rows));
    rows->addWidget(m_enabled);
    auto* stepper = new QHBoxLayout;
    stepper->addWidget(m_label, 1);
    stepper->addWidget(m_maxKeys);
    labelFor(*m_label, *m_maxKeys);
    rows->addLayout(stepper);
    rows->addWidget(m_save);
    rows->addWidget(FormLook::caption(
        QStringLiteral("Each person's daily limit and revoking their keys open on the web.")));
    column->addStretch(1);

    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(scrolling(form), 1);

    // The switch shows the server's value: a click only asks for the change.
    connect(m_enabled, &QCheckBox::clicked, m_policy, [this](bool on) {
        {
            // The click has already flipped the box, so it is put back to the stored value. The
            // change shows once the policy's data says so.
            const QSignalBlocker quiet(m_enabled);
            m_enabled->setChecked(m_policy->enabled());
        }
        runDetached(m_policy->setEnabled(on), what());
    });
    connect(m_maxKeys, &QSpinBox::valueChanged, m_policy, [this](int value) {
        m_policy->maxKeys = value;
        // Brings the label and the "Save" button in line with the new number.
        redraw();
    });
    connect(m_save, &QPushButton::clicked, m_policy,
            [this] { runDetached(m_policy->save(), what()); });
    connect(m_policy, &AdminApi::changed, this, &AdminApiWidget::redraw);
    redraw();
    runDetached(m_policy->load(), what());
}

void AdminApiWidget::redraw()
{
    {
        const QSignalBlocker quiet(m_enabled);
        m_enabled->setChecked(m_policy->enabled());
    }
    {
        // Changing the range or the value can emit valueChanged, whose handler writes maxKeys and
        // calls redraw() again; blocking it stops that loop.
        const QSignalBlocker quiet(m_maxKeys);
        const int value = m_policy->maxKeys;
        // The range stretches to hold the value, since a spin box clamps what lies outside. A
        // stored 250 gives 1 to 250 and a stored 0 gives 0 to 100. It must be set before the value
        // for the same reason.
        m_maxKeys->setRange(std::min(1, value), std::max(100, value));
        m_maxKeys->setValue(value);
    }
    m_label->setText(QStringLiteral("Keys per account \u00b7 ") +
                     QString::number(m_policy->maxKeys));
    m_save->setEnabled(m_policy->saveEnabled());
}
