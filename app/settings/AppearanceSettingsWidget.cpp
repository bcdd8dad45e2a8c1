/*
 * Builds one radio button per theme and keeps the checked one in step with the stored value. A
 * click goes to choose(), whose changed() signal comes back to redraw(), so the buttons end up
 * showing what is stored and not merely what was clicked.
 */
#include "app/settings/AppearanceSettingsWidget.h"

#include "app/kit/Problem.h"
#include "app/settings/SettingsLook.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

AppearanceSettingsWidget::AppearanceSettingsWidget(Preferences& preferences,
                                                   std::function<void()> apply, QWidget* parent)
    : QWidget(parent), m_settings(new AppearanceSettings(preferences, std::move(apply), this)),
      m_themes(new QButtonGroup(this)), m_problem(new Problem)
{
    setObjectName(QStringLiteral("settings-appearance-page"));
    QBoxLayout* rows = nullptr;
    QGroupBox* box = SettingsLook::section(QStringLiteral("Theme"), rows);
    for (const ModelChoices::Choice& theme : AppearanceSettings::themes()) {
        auto* button = new QRadioButton(theme.title);
        button->setObjectName(QStringLiteral("appearance-") + theme.value);
        m_themes->addButton(button);
        rows->addWidget(button);
        // clicked comes from the person's use and not from setChecked(), so redraw() cannot cause
        // a save.
        connect(button, &QRadioButton::clicked, m_settings,
                [settings = m_settings, value = theme.value] { settings->choose(value); });
    }
    rows->addWidget(SettingsLook::caption(QStringLiteral(
        "System follows your device. Text size follows your device's text size setting.")));
    m_problem->setObjectName(QStringLiteral("appearance-problem"));
    rows->addWidget(m_problem);
    auto* column = new QVBoxLayout(this);
    column->addWidget(box);
    column->addStretch(1);
    connect(m_settings, &AppearanceSettings::changed, this, &AppearanceSettingsWidget::redraw);
    // Nothing has emitted changed() yet, so the first state is drawn by hand.
    redraw();
}

void AppearanceSettingsWidget::redraw()
{
    // Exclusive groups cannot show nothing chosen, which an unknown stored value needs.
    m_themes->setExclusive(false);
    const QString chosen = m_settings->appearance();
    for (QAbstractButton* button : m_themes->buttons()) {
        const QSignalBlocker quiet(button);
        // The object name carries the value: a stored "dark" checks "appearance-dark", and a value
        // outside the list leaves every button unchecked.
        button->setChecked(button->objectName() == QStringLiteral("appearance-") + chosen);
    }
    // Restored so that the next click unchecks the other buttons again.
    m_themes->setExclusive(true);
    m_problem->setText(m_settings->problem());
}
