/*
 * Draws the profile page and passes edits to its ProfileSettings. An edit calls a setter, the
 * setter emits changed(), and redraw() copies the whole state back into the widgets. That loop
 * ends because writing to the widgets does not call the setters again. The account and password
 * sections are built once, while the premium sections are rebuilt when their record changes.
 */
#include "app/settings/ProfileSettingsWidget.h"

#include "app/kit/FormPage.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/SelectableText.h"
#include "app/kit/ShowText.h"
#include "app/settings/SettingsLook.h"
#include "client/async/TaskSlot.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

// The settings object is a child of this widget and goes with it. Both sections must be built
// before the first redraw(), which uses the fields they create without testing them for null.
ProfileSettingsWidget::ProfileSettingsWidget(SettingsRequest context, QWidget* parent)
    : QWidget(parent), m_settings(new ProfileSettings(std::move(context), this))
{
    setObjectName(QStringLiteral("settings-profile-page"));
    m_form = new QWidget;
    QBoxLayout* rows = nullptr;
    // `rows` is null until formPage() points it at the form's layout.
    fillWith(this, formPage(m_settings->activity(), m_form, rows, FormHeight::fitted));
    rows->addWidget(accountSection());
    rows->addWidget(passwordSection());
    // This holder stays in the form for good and only its contents are replaced, so the premium
    // sections keep their place below the password section.
    auto* premium = new QWidget;
    m_premium = new QVBoxLayout(premium);
    m_premium->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(premium);

    connect(m_settings, &ProfileSettings::changed, this, &ProfileSettingsWidget::redraw);
    redraw();
}

void ProfileSettingsWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // show() emits changed() itself, so the account's name is drawn before the premium answer
    // arrives.
    m_settings->show();
}

QWidget* ProfileSettingsWidget::accountSection()
{
    QBoxLayout* rows = nullptr;
    QGroupBox* box = SettingsLook::section(QStringLiteral("Account"), rows);
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("profile-name"));
    m_name->setPlaceholderText(QStringLiteral("Name"));
    rows->addWidget(SettingsLook::titled(QStringLiteral("Name"), m_name));
    QWidget* email =
        SettingsLook::labeled(QStringLiteral("Email"), QString(), QStringLiteral("profile-email"));
    // labeled() returns the whole row, so the value label is found by its object name. The two
    // names must match, or m_email is null and redraw() fails on it.
    m_email = email->findChild<SelectableText*>(QStringLiteral("profile-email"));
    rows->addWidget(email);
    m_saveName = new QPushButton(QStringLiteral("Save name"));
    m_saveName->setObjectName(QStringLiteral("profile-save-name"));
    rows->addWidget(m_saveName, 0, Qt::AlignLeft);
    // textEdited is emitted for the user's typing and not for setText(), so redraw() can write the
    // field without calling setName().
    connect(m_name, &QLineEdit::textEdited, m_settings, &ProfileSettings::setName);
    // With the settings object as context, the connection ends when that object does, and the
    // captured pointer is not used after it.
    connect(m_saveName, &QPushButton::clicked, m_settings, [settings = m_settings] {
        runDetached(settings->saveName(), QStringLiteral("saving the name"));
    });
    return box;
}

QWidget* ProfileSettingsWidget::passwordSection()
{
    QBoxLayout* rows = nullptr;
    QGroupBox* box = SettingsLook::section(QStringLiteral("Password"), rows);
    m_current =
        SettingsLook::secure(QStringLiteral("Current password"), QStringLiteral("profile-current"));
    m_password =
        SettingsLook::secure(QStringLiteral("New password"), QStringLiteral("profile-password"));
    m_confirm = SettingsLook::secure(QStringLiteral("Confirm new password"),
                                     QStringLiteral("profile-confirm"));
    rows->addWidget(m_current);
    rows->addWidget(m_password);
    rows->addWidget(m_confirm);
    m_signOut = new QCheckBox(QStringLiteral("Also sign out Voda devices"));
    m_signOut->setObjectName(QStringLiteral("profile-sign-out"));
    rows->addWidget(m_signOut);
    m_change = new QPushButton(QStringLiteral("Change password"));
    m_change->setObjectName(QStringLiteral("profile-change-password"));
    rows->addWidget(m_change, 0, Qt::AlignLeft);
    rows->addWidget(SettingsLook::caption(
        QStringLiteral("At least 10 characters. Your other sessions are signed out.")));
    connect(m_current, &QLineEdit::textEdited, m_settings, &ProfileSettings::setCurrent);
    connect(m_password, &QLineEdit::textEdited, m_settings, &ProfileSettings::setPassword);
    connect(m_confirm, &QLineEdit::textEdited, m_settings, &ProfileSettings::setConfirm);
    // Unlike textEdited, toggled is also emitted when code changes the box, which is why redraw()
    // blocks its signals.
    connect(m_signOut, &QCheckBox::toggled, m_settings, &ProfileSettings::setSignOutDevices);
    connect(m_change, &QPushButton::clicked, m_settings, [settings = m_settings] {
        runDetached(settings->changePassword(), QStringLiteral("changing the password"));
    });
    return box;
}

void ProfileSettingsWidget::redraw()
{
    const ProfileSettings& settings = *m_settings;
    // Turning off the whole form keeps a second save from being started while one runs. The
    // premium load does not go through the activity, so it leaves the form enabled.
    m_form->setEnabled(!settings.busy());
    showText(*m_name, settings.name());
    m_email->setText(settings.email());
    m_saveName->setEnabled(settings.canSaveName());
    showText(*m_current, settings.current());
    showText(*m_password, settings.password());
    showText(*m_confirm, settings.confirm());
    // Hiding the box does not change what is sent: signOutDevices(), true until the user unticks
    // it, goes with the password change either way.
    m_signOut->setVisible(settings.showsSignOut());
    {
        // A new box is unticked while the setting starts as true, so the first redraw changes it.
        // Unblocked, that would call setSignOutDevices(), whose changed() would start another
        // redraw inside this one.
        const QSignalBlocker quiet(m_signOut);
        m_signOut->setChecked(settings.signOutDevices());
    }
    m_change->setEnabled(settings.canChangePassword());
    redrawPremium();
}

void ProfileSettingsWidget::redrawPremium()
{
    const Record& premium = m_settings->premium();
    // Every letter typed in the form leads here, so an unchanged record keeps its widgets. An
    // empty layout goes on regardless, since nothing is drawn yet that could be kept.
    if (premium == m_drawnPremium && m_premium->count() > 0)
        return;
    m_drawnPremium = premium;
    // Without this the new sections would be added below the old ones.
    SettingsLook::clear(m_premium);
    if (m_settings->showsPremium()) {
        QBoxLayout* rows = nullptr;
        m_premium->addWidget(SettingsLook::section(QStringLiteral("Premium models"), rows));
        rows->addWidget(SettingsLook::labeled(QStringLiteral("Used this month"),
                                              m_settings->premiumUse(),
                                              QStringLiteral("profile-used")));
        for (const auto& [title, reason] : m_settings->unavailableModels())
            rows->addWidget(SettingsLook::labeled(title, reason));
    }
    // Independent of the section above: an answer can bring either section, both or neither.
    if (m_settings->showsVerified()) {
        // showsVerified() only says that the field exists; its value picks the On or Off text and
        // the caption. The state is shown as a label, so it cannot be changed here.
        const bool on = premium.flag(QStringLiteral("verified"));
        QBoxLayout* rows = nullptr;
        m_premium->addWidget(SettingsLook::section(QStringLiteral("Verified models"), rows));
        rows->addWidget(SettingsLook::labeled(QStringLiteral("Verified"),
                                              on ? QStringLiteral("On") : QStringLiteral("Off"),
                                              QStringLiteral("profile-verified")));
        rows->addWidget(SettingsLook::caption(
            on ? QStringLiteral("Verified models have no money limit; their use is counted in "
                                "tokens.")
               : QStringLiteral("Ask an administrator to switch Verified on for you.")));
    }
}
