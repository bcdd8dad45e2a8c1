/*
 * Lays out the chat defaults in three sections and ties each control to one setter of the settings
 * object. Edits start detached saves, and changed() brings back redraw(), which fills every
 * control from the account. Since redraw() also runs after account and model list updates, filling
 * a control must not look like an edit, or it would be saved again. The signals used for pickers,
 * the check box and the button come from the person's use; the stepper needs more care.
 */
#include "app/settings/ChatDefaultsSettingsWidget.h"

#include "app/kit/FormPage.h"
#include "app/kit/LabelFor.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/Stepper.h"
#include "app/kit/SelectableText.h"
#include "app/settings/SettingsLook.h"
#include "client/async/TaskSlot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

using Choices = QList<ModelChoices::Choice>;

// Each pair is the title shown and then the value stored in the account.
const Choices& modes()
{
    static const Choices choices{{QStringLiteral("Chat"), QStringLiteral("chat")},
                                 {QStringLiteral("Agent"), QStringLiteral("agent")}};
    return choices;
}

const Choices& harnesses()
{
    static const Choices choices{{QStringLiteral("Pi"), QStringLiteral("pi")},
                                 {QStringLiteral("DeepSeek Harness"), QStringLiteral("dsh")}};
    return choices;
}

const Choices& visuals()
{
    static const Choices choices{{QStringLiteral("Off"), QStringLiteral("off")},
                                 {QStringLiteral("Auto"), QStringLiteral("auto")},
                                 {QStringLiteral("Rich"), QStringLiteral("rich")}};
    return choices;
}

// Starts a save without waiting for it, so the signal handler returns at once.
void run(QCoro::Task<void> task)
{
    runDetached(std::move(task), QStringLiteral("saving a chat default"));
}

} // namespace

ChatDefaultsSettingsWidget::ChatDefaultsSettingsWidget(SettingsRequest context, QWidget* parent)
    : QWidget(parent), m_settings(new ChatDefaultsSettings(std::move(context), this))
{
    setObjectName(QStringLiteral("settings-defaults-page"));
    m_mode = SettingsLook::picker(QStringLiteral("defaults-mode"));
    m_harness = SettingsLook::picker(QStringLiteral("defaults-harness"));
    m_model = SettingsLook::picker(QStringLiteral("defaults-model"));
    m_thinking = SettingsLook::picker(QStringLiteral("defaults-reasoning"));
    m_visuals = SettingsLook::picker(QStringLiteral("defaults-visuals"));

    QBoxLayout* chats = nullptr;
    QGroupBox* chatsBox = SettingsLook::section(QStringLiteral("New chats"), chats);
    chats->addWidget(SettingsLook::titled(QStringLiteral("Default mode"), m_mode));
    chats->addWidget(SettingsLook::titled(QStringLiteral("Default harness"), m_harness));
    chats->addWidget(SettingsLook::titled(QStringLiteral("Default model"), m_model));
    // The whole row is kept, not just the picker, so that redraw() can hide the title together
    // with it.
    m_thinkingRow = SettingsLook::titled(QStringLiteral("Default reasoning"), m_thinking);
    chats->addWidget(m_thinkingRow);
    m_rurur = new QCheckBox(QStringLiteral("Rurur"));
    m_rurur->setObjectName(QStringLiteral("defaults-rurur"));
    chats->addWidget(m_rurur);
    // The person can pick from 1 to 6 helpers.
    m_helpers = new Stepper(1, 6);
    m_helpers->setObjectName(QStringLiteral("defaults-helpers"));
    // Starts empty because redraw() writes the text together with the current number.
    m_helpersTitle = SettingsLook::plain(QString());
    m_helpersTitle->setWordWrap(false);
    m_helpersRow = new QWidget;
    auto* helpers = new QHBoxLayout(m_helpersRow);
    helpers->setContentsMargins(0, 0, 0, 0);
    helpers->addWidget(m_helpersTitle);
    helpers->addStretch(1);
    helpers->addWidget(m_helpers);
    labelFor(*m_helpersTitle, *m_helpers);
    chats->addWidget(m_helpersRow);
    chats->addWidget(SettingsLook::caption(QStringLiteral(
        "Your starting choices for new chats, on every device. Existing chats keep theirs.")));

    QBoxLayout* answers = nullptr;
    QGroupBox* answersBox = SettingsLook::section(QStringLiteral("Answers"), answers);
    answers->addWidget(SettingsLook::titled(QStringLiteral("Visuals"), m_visuals));
    answers->addWidget(SettingsLook::caption(
        QStringLiteral("Interactive visuals in answers: off, when they help, or whenever they "
                       "make an answer clearer.")));

    QBoxLayout* schedules = nullptr;
    QGroupBox* schedulesBox = SettingsLook::section(QStringLiteral("Schedules"), schedules);
    QWidget* zone = SettingsLook::labeled(QStringLiteral("Time zone"), QString(),
                                          QStringLiteral("defaults-time-zone"));
    // The row is built by the helper, so its text is fetched by the object name passed just above.
    // Both names must stay equal, or the lookup gives null and redraw() would use it.
    m_timeZone = zone->findChild<SelectableText*>(QStringLiteral("defaults-time-zone"));
    schedules->addWidget(zone);
    m_useZone = new QPushButton;
    m_useZone->setObjectName(QStringLiteral("defaults-use-zone"));
    schedules->addWidget(m_useZone, 0, Qt::AlignLeft);
    schedules->addWidget(SettingsLook::caption(
        QStringLiteral("Schedules your agents set up from a conversation use it.")));

    m_form = new QWidget;
    QBoxLayout* rows = nullptr;
    // This sets rows, so it has to come before the sections are added.
    fillWith(this, formPage(m_settings->activity(), m_form, rows, FormHeight::fitted));
    rows->addWidget(chatsBox);
    rows->addWidget(answersBox);
    rows->addWidget(schedulesBox);

    ChatDefaultsSettings* settings = m_settings;
    // Ties a picker to the setter that saves its value. The setter is a member pointer, so one
    // lambda serves all five pickers, and the value is read when the person chooses, not when the
    // connection is made.
    const auto chosen = [settings](QComboBox* box, auto setter) {
        // activated is emitted for the person's choice even if the entry stays the same, and not
        // when code changes the current entry, so refilling the picker starts no save.
        connect(box, &QComboBox::activated, settings, [box, setter, settings] {
            run((settings->*setter)(box->currentData().toString()));
        });
    };
    chosen(m_mode, &ChatDefaultsSettings::setMode);
    chosen(m_harness, &ChatDefaultsSettings::setHarness);
    chosen(m_model, &ChatDefaultsSettings::setModel);
    chosen(m_thinking, &ChatDefaultsSettings::setThinking);
    chosen(m_visuals, &ChatDefaultsSettings::setVisuals);
    connect(m_rurur, &QCheckBox::clicked, settings,
            [settings](bool on) { run(settings->setRurur(on)); });
    // Unlike clicked and activated, valueChanged is also emitted when code changes the number. A
    // plain setValue() in redraw() would therefore send the loaded number back as a new save.
    connect(m_helpers, &QSpinBox::valueChanged, settings,
            [settings](int value) { run(settings->setHelpers(value)); });
    connect(m_useZone, &QPushButton::clicked, settings,
            [settings] { run(settings->saveDeviceZone()); });
    connect(m_settings, &ChatDefaultsSettings::changed, this, &ChatDefaultsSettingsWidget::redraw);
    // Runs once by hand, as the controls are still empty and no changed() has arrived.
    redraw();
}

void ChatDefaultsSettingsWidget::redraw()
{
    const ChatDefaultsSettings& settings = *m_settings;
    // No further edits can be made while a save is running.
    m_form->setEnabled(!settings.busy());
    SettingsLook::fill(*m_mode, modes(), settings.mode());
    SettingsLook::fill(*m_harness, harnesses(), settings.harness());
    SettingsLook::fill(*m_model, settings.modelChoices(), settings.model());
    const QStringList levels = settings.levels();
    // A model without reasoning levels, or one that is not found, hides the row instead of showing
    // an empty picker.
    m_thinkingRow->setVisible(!levels.isEmpty());
    SettingsLook::fill(*m_thinking, ModelChoices::levelChoices(levels), settings.thinking());
    SettingsLook::fill(*m_visuals, visuals(), settings.visuals());
    m_rurur->setVisible(settings.showsRurur());
    // The helper count follows the same condition as the check box, whether or not the box is
    // checked.
    m_helpersRow->setVisible(settings.showsRurur());
    {
        // Silences the box only while it is being set; the block ends the silence before the rest
        // is drawn.
        const QSignalBlocker quiet(m_rurur);
        m_rurur->setChecked(settings.rurur());
    }
    const qint64 helpers = settings.helpers();
    m_helpersTitle->setText(QStringLiteral("Rurur helpers at once · ") + QString::number(helpers));
    // The account holds 64 bits and the stepper takes an int, so the number is limited first:
    // 3000000000 becomes 2147483647 instead of wrapping to a negative number. The title above
    // still shows the full number.
    m_helpers->showLoaded(int(std::clamp<qint64>(helpers, INT_MIN, INT_MAX)));
    m_timeZone->setText(settings.timeZone());
    const std::optional<QString> useZone = settings.useDeviceZone();
    // With no zone to offer, the button is hidden and its text emptied.
    m_useZone->setVisible(useZone.has_value());
    m_useZone->setText(useZone.value_or(QString()));
}
