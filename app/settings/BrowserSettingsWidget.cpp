/*
 * Draws a check box with a note for each browser storage toggle and mirrors the account's flags in
 * them. A click starts a detached save, and every changed() from the settings runs redraw(), which
 * sets the boxes from the account again.
 */
#include "app/settings/BrowserSettingsWidget.h"

#include "app/kit/ActivityRows.h"
#include "app/settings/SettingsLook.h"
#include "client/async/TaskSlot.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

BrowserSettingsWidget::BrowserSettingsWidget(SettingsRequest context, QWidget* parent)
    : QWidget(parent), m_settings(new BrowserSettings(std::move(context), this)),
      m_form(new QWidget)
{
    setObjectName(QStringLiteral("settings-browsers-page"));
    QBoxLayout* rows = nullptr;
    QGroupBox* box = SettingsLook::section(QStringLiteral("Chrome"), rows);
    for (const BrowserSettings::Toggle& toggle : BrowserSettings::toggles()) {
        auto* control = new QCheckBox(toggle.title);
        control->setObjectName(QStringLiteral("browser-") + toggle.key);
        rows->addWidget(control);
        QLabel* note = SettingsLook::caption(toggle.note);
        note->setContentsMargins(24, 0, 0, 6);
        rows->addWidget(note);
        // Appended in the order of toggles(); redraw() depends on this, as it looks up the key for
        // a box by the same index.
        m_switches.append(control);
        // clicked is not emitted by setChecked(), so only the person's use of the box starts a
        // save.
        connect(control, &QCheckBox::clicked, m_settings,
                [settings = m_settings, key = toggle.key](bool on) {
                    runDetached(settings->set(key, on), QStringLiteral("saving browser storage"));
                });
    }
    rows->addWidget(SettingsLook::caption(
        QStringLiteral("Defaults for new chats and projects. Camoufox is always temporary: its "
                       "cookies, storage and identity are discarded when it stops.")));
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->addWidget(box);
    auto* column = new QVBoxLayout(this);
    // Placed outside m_form, so disabling the form during a save does not disable these rows.
    column->addWidget(new ActivityRows(m_settings->activity()));
    column->addWidget(m_form);
    column->addStretch(1);
    connect(m_settings, &BrowserSettings::changed, this, &BrowserSettingsWidget::redraw);
    redraw();
}

void BrowserSettingsWidget::redraw()
{
    m_form->setEnabled(!m_settings->busy());
    for (int index = 0; index < m_switches.size(); ++index) {
        // Keeps listeners from hearing a redraw as a change of the box.
        const QSignalBlocker quiet(m_switches.at(index));
        m_switches.at(index)->setChecked(
            m_settings->value(BrowserSettings::toggles().at(index).key));
    }
}
