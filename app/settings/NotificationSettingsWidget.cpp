/*
 * Builds the page once and afterwards updates a single check box. A click goes through
 * setLiveAlerts to Alerts, and a change there comes back through `changed` to redraw. The extra
 * switches are only placed in the layout; redraw does not touch them.
 */
#include "app/settings/NotificationSettingsWidget.h"

#include "app/kit/Look.h"
#include "app/kit/Symbol.h"
#include "app/settings/SettingsLook.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

NotificationSettingsWidget::NotificationSettingsWidget(Alerts& alerts,
                                                       std::function<void()> openEmail,
                                                       QList<QWidget*> switches, QWidget* parent)
    : QWidget(parent), m_settings(new NotificationSettings(alerts, std::move(openEmail), this)),
      m_alerts(new QCheckBox(QStringLiteral("Show in-app chat alerts")))
{
    setObjectName(QStringLiteral("settings-notifications-page"));
    m_alerts->setObjectName(QStringLiteral("notifications-live-alerts"));
    // `section` sets this pointer to the layout inside the new box, so rows can be added only
    // after the call.
    QBoxLayout* live = nullptr;
    QGroupBox* liveBox = SettingsLook::section(QString(), live);
    live->addWidget(m_alerts);
    live->addWidget(SettingsLook::caption(QStringLiteral(
        "A banner while the app is connected, when another chat finishes, fails or needs you.")));
    for (QWidget* below : switches)
        live->addWidget(below);

    QBoxLayout* email = nullptr;
    QGroupBox* emailBox = SettingsLook::section(QString(), email);
    auto* link = new QPushButton(symbol(QStringLiteral("chevron.right")),
                                 QStringLiteral("Email notifications"));
    link->setObjectName(QStringLiteral("notifications-email"));
    Look::makeBorderless(*link);
    email->addWidget(link, 0, Qt::AlignLeft);
    email->addWidget(SettingsLook::caption(
        QStringLiteral("Alerts while the app is closed arrive by email on Apple devices.")));

    auto* column = new QVBoxLayout(this);
    column->addWidget(liveBox);
    column->addWidget(emailBox);
    column->addStretch(1);
    // `toggled` also fires when code changes the box, unlike `clicked`, which is why redraw has to
    // block it.
    connect(m_alerts, &QCheckBox::toggled, m_settings, &NotificationSettings::setLiveAlerts);
    connect(link, &QPushButton::clicked, m_settings, &NotificationSettings::openEmail);
    connect(m_settings, &NotificationSettings::changed, this, &NotificationSettingsWidget::redraw);
    // Without this the box would stay unchecked until the first `changed`, even with alerts on.
    redraw();
}

void NotificationSettingsWidget::redraw()
{
    // Keeps setChecked from calling setLiveAlerts as if the person had clicked; signals resume
    // when the function returns.
    const QSignalBlocker quiet(m_alerts);
    m_alerts->setChecked(m_settings->liveAlerts());
}
