/*
 * Draws the settings held by the EmailSettings it owns and turns clicks into calls on it. Rows are
 * not patched in place: `changed` leads to redraw, which empties m_content and builds the rows
 * again from the current values. A click starts a task on the settings and returns at once, so its
 * result is seen through `changed`, not through the task. The constructor connects before it
 * starts the first load, so that signals from the load reach redraw.
 */
#include "app/settings/EmailSettingsWidget.h"

#include "app/kit/FormPage.h"
#include "app/kit/ScrollingPage.h"
#include "app/settings/SettingsLook.h"
#include "client/async/TaskSlot.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// A click handler cannot co_await, so the task is left to run by itself; the text says what it was
// doing.
void run(QCoro::Task<void> task)
{
    runDetached(std::move(task), QStringLiteral("changing the activity e-mails"));
}

// The state is set before the caller connects, and callers listen to `clicked`, which setChecked
// does not emit. Drawing a box therefore never sends a setting.
QCheckBox* toggle(const QString& title, const QString& name, bool on, bool enabled)
{
    auto* box = new QCheckBox(title);
    box->setObjectName(name);
    box->setChecked(on);
    box->setEnabled(enabled);
    return box;
}

} // namespace

EmailSettingsWidget::EmailSettingsWidget(SettingsRequest context, QWidget* parent)
    : QWidget(parent), m_settings(new EmailSettings(std::move(context), this)), m_form(new QWidget)
{
    setObjectName(QStringLiteral("settings-email-page"));
    // m_content is null until this call puts the page's layout in it, so redraw cannot come
    // earlier.
    fillWith(this, formPage(m_settings->activity(), m_form, m_content, FormHeight::fitted));
    connect(m_settings, &EmailSettings::changed, this, &EmailSettingsWidget::redraw);
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, m_settings, &EmailSettings::reload);
    redraw();
    m_settings->reload();
}

void EmailSettingsWidget::redraw()
{
    const EmailSettings& settings = *m_settings;
    // One request at a time: while the settings are busy no other switch can be clicked.
    m_form->setEnabled(!settings.busy());
    SettingsLook::clear(m_content);
    // The rows below read their values from the preferences, so without them the page ends here.
    if (!settings.prefs()) {
        if (!settings.busy()) {
            auto* progress = new QProgressBar;
            // A range from 0 to 0 makes QProgressBar show movement without a percentage.
            progress->setRange(0, 0);
            m_content->addWidget(progress);
        }
        return;
    }
    const bool available = settings.flag(QStringLiteral("available"));
    const bool pending = settings.flag(QStringLiteral("pending"));
    if (!available)
        m_content->addWidget(SettingsLook::secondary(
            QStringLiteral("Activity emails are not set up on this server.")));
    if (pending)
        m_content->addWidget(SettingsLook::orange(
            QStringLiteral("Check your inbox and confirm. Activity emails start after that.")));
    if (settings.showsConfirmAddress()) {
        m_content->addWidget(SettingsLook::orange(
            QStringLiteral("Your email address changed, so activity emails are paused until you "
                           "confirm it.")));
        auto* confirm = new QPushButton(QStringLiteral("Confirm address"));
        confirm->setObjectName(QStringLiteral("email-confirm-address"));
        // The handler holds the settings pointer, not a widget, since redraw replaces the widgets.
        connect(confirm, &QPushButton::clicked, m_settings,
                [settings = m_settings] { run(settings->confirmAddress()); });
        m_content->addWidget(confirm, 0, Qt::AlignLeft);
    }

    QBoxLayout* main = nullptr;
    m_content->addWidget(SettingsLook::section(QString(), main));
    // This switch needs only `available`. It stays usable while the switches below are off limits,
    // such as when the address still waits for confirmation.
    QCheckBox* activity = toggle(QStringLiteral("Activity emails"), QStringLiteral("email-enabled"),
                                 settings.activityOn(), available);
    connect(activity, &QCheckBox::clicked, m_settings,
            [settings = m_settings](bool on) { run(settings->setActivity(on)); });
    main->addWidget(activity);
    main->addWidget(SettingsLook::caption(settings.footer()));

    const bool details = settings.detailsEnabled();
    QBoxLayout* kinds = nullptr;
    m_content->addWidget(SettingsLook::section(QStringLiteral("Email me about"), kinds));
    for (const EmailSettings::Category& category : EmailSettings::categories()) {
        // The category's key names the box, reads its flag and is sent on a click, so all three
        // stay in step. The handler keeps its own copy of the key because it runs long after the
        // loop.
        QCheckBox* box = toggle(category.title, QStringLiteral("email-") + category.key,
                                settings.flag(category.key), details);
        connect(box, &QCheckBox::clicked, m_settings,
                [settings = m_settings, key = category.key](bool on) {
                    run(settings->set(key, on, QStringLiteral("Saved")));
                });
        kinds->addWidget(box);
        QLabel* detail = SettingsLook::caption(category.detail);
        detail->setContentsMargins(24, 0, 0, 6);
        kinds->addWidget(detail);
    }

    QBoxLayout* privacy = nullptr;
    m_content->addWidget(SettingsLook::section(QStringLiteral("Privacy"), privacy));
    QCheckBox* titles = toggle(QStringLiteral("Include titles"), QStringLiteral("include-titles"),
                               settings.flag(QStringLiteral("titles")), details);
    connect(titles, &QCheckBox::clicked, m_settings, [settings = m_settings](bool on) {
        run(settings->set(QStringLiteral("titles"), on, QStringLiteral("Saved")));
    });
    privacy->addWidget(titles);
    privacy->addWidget(SettingsLook::caption(
        QStringLiteral("Titles can be private and become visible to your email provider. Off "
                       "keeps emails generic.")));
}
