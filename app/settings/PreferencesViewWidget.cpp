/*
 * Builds the sheet's controls once and then keeps them in step with a PreferencesView. An edit
 * goes from the control to a setter of the view, whose `changed` makes redraw write the whole
 * state back, into the edited control as well. Signals that also fire on changes made by code must
 * therefore be kept quiet during a redraw. The alert and draft switches go around the view: they
 * act on Alerts and Drafts at once, without waiting for Save, and the signals of those two also
 * lead to redraw.
 */
#include "app/settings/PreferencesViewWidget.h"

#include "app/kit/CloseSheet.h"
#include "app/kit/LabelFor.h"
#include "app/kit/Look.h"
#include "app/kit/PageHold.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/SelectableText.h"
#include "app/kit/ShowText.h"
#include "app/kit/Stepper.h"
#include "app/settings/SettingsLook.h"
#include "app/workspace/Alerts.h"
#include "app/workspace/Drafts.h"
#include "client/async/TaskSlot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

using Choices = QList<ModelChoices::Choice>;

// Each title is what the picker shows and each value is what the account stores. The list is made
// on the first call and lives on, so returning a reference is sound.
const Choices& modes()
{
    static const Choices choices{{QStringLiteral("Chat"), QStringLiteral("chat")},
                                 {QStringLiteral("Agent"), QStringLiteral("agent")}};
    return choices;
}

// "pi" is also what PreferencesView takes when the account names no engine.
const Choices& engines()
{
    static const Choices choices{{QStringLiteral("Pi"), QStringLiteral("pi")},
                                 {QStringLiteral("DSH"), QStringLiteral("dsh")}};
    return choices;
}

// "auto" is also what PreferencesView takes when the account has no value.
const Choices& visuals()
{
    static const Choices choices{{QStringLiteral("Off"), QStringLiteral("off")},
                                 {QStringLiteral("Automatic"), QStringLiteral("auto")},
                                 {QStringLiteral("Rich"), QStringLiteral("rich")}};
    return choices;
}

// The boxes are connected through `toggled`, which setChecked emits on a change. Unblocked, a
// redraw would call the setters, or configure Alerts and Drafts, as if the person had clicked.
void setChecked(QCheckBox& box, bool on)
{
    const QSignalBlocker quiet(&box);
    box.setChecked(on);
}

} // namespace

PreferencesViewWidget::PreferencesViewWidget(SettingsRequest context, QList<QWidget*> switches,
                                             QWidget* parent)
    : QWidget(parent), m_view(new PreferencesView(std::move(context), this))
{
    setObjectName(QStringLiteral("account-settings"));
    setWindowTitle(QStringLiteral("Account settings"));
    auto* title = SettingsLook::plain(windowTitle());
    title->setFont(Look::scaled(title->font(), 1.15, QFont::DemiBold));
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("preferences-cancel"));
    m_save = new QPushButton(QStringLiteral("Save"));
    m_save->setObjectName(QStringLiteral("preferences-save"));
    // In a dialog, Enter presses the default button.
    m_save->setDefault(true);
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_cancel);
    bar->addStretch(1);
    bar->addWidget(title);
    bar->addStretch(1);
    bar->addWidget(m_save);

    m_form = new QWidget;
    auto* rows = new QVBoxLayout(m_form);
    rows->addWidget(accountSection());
    // Decided once, when the sheet is built. Without this section there is no drafts box, which
    // redraw checks for.
    if (m_view->context().drafts.storesDrafts())
        rows->addWidget(draftsSection());
    rows->addWidget(activitySection(switches));
    rows->addWidget(chatsSection());
    rows->addWidget(passwordSection());
    m_problem = SettingsLook::red(QString());
    m_problem->setObjectName(QStringLiteral("preferences-problem"));
    rows->addWidget(m_problem);
    // Takes up spare height, so the sections stay together at the top.
    rows->addStretch(1);

    // The bar sits outside m_form: it stays in place while the form scrolls, and disabling the
    // form does not disable its buttons.
    auto* column = new QVBoxLayout(this);
    column->addLayout(bar);
    column->addWidget(scrolling(m_form), 1);

    // Closing drops nothing from the view and sends nothing. Alert and draft switches clicked
    // before it have already taken effect.
    connect(m_cancel, &QPushButton::clicked, this, [this] { closeSheet(this); });
    connect(m_save, &QPushButton::clicked, m_view, [view = m_view] {
        runDetached(view->save(), QStringLiteral("saving the account settings"));
    });
    // Arrives both after a successful save and when there was nothing to save; a failed save does
    // not emit it, so the sheet stays open with its problem shown.
    connect(m_view, &PreferencesView::finished, this, [this] { closeSheet(this); });
    connect(m_view, &PreferencesView::changed, this, &PreferencesViewWidget::redraw);
    // These switches can also change outside the sheet, and the view's own signal would not tell
    // of it.
    connect(&m_view->context().alerts, &Alerts::changed, this, &PreferencesViewWidget::redraw);
    connect(&m_view->context().drafts, &Drafts::changed, this, &PreferencesViewWidget::redraw);
    PageHold::of(this).follow(m_view);
    // redraw uses controls from all the sections, so it comes after they are built.
    redraw();
}

QWidget* PreferencesViewWidget::accountSection()
{
    QBoxLayout* rows = nullptr;
    QGroupBox* box = SettingsLook::section(QStringLiteral("Account"), rows);
    // Read once while building; redraw does not update the address.
    QLabel* email =
        SettingsLook::secondary(m_view->context().account().text(QStringLiteral("email")));
    email->setObjectName(QStringLiteral("preferences-email"));
    rows->addWidget(email);
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("preferences-name"));
    rows->addWidget(SettingsLook::titled(QStringLiteral("Display name"), m_name));
    QWidget* zone = SettingsLook::labeled(QStringLiteral("Time zone"), QString(),
                                          QStringLiteral("preferences-time-zone"));
    // The value's widget is made inside `labeled`, so it is found again by its object name. The
    // name must match the one passed above, or findChild returns null and redraw fails on it.
    m_timeZone = zone->findChild<SelectableText*>(QStringLiteral("preferences-time-zone"));
    rows->addWidget(zone);
    auto* useZone = new QPushButton(QStringLiteral("Use this device’s time zone"));
    useZone->setObjectName(QStringLiteral("preferences-device-time-zone"));
    rows->addWidget(useZone, 0, Qt::AlignLeft);
    // `textEdited` fires for typing but not for setText, so text written by a redraw does not come
    // back as an edit.
    connect(m_name, &QLineEdit::textEdited, m_view, &PreferencesView::setName);
    connect(useZone, &QPushButton::clicked, m_view, &PreferencesView::useDeviceTimeZone);
    return box;
}

QWidget* PreferencesViewWidget::draftsSection()
{
    QBoxLayout* rows = nullptr;
    QGroupBox* box = SettingsLook::section(QStringLiteral("Drafts on this device"), rows);
    m_drafts = new QCheckBox(QStringLiteral("Keep text drafts in the keyring"));
    m_drafts->setObjectName(QStringLiteral("preferences-keep-drafts"));
    rows->addWidget(m_drafts);
    rows->addWidget(SettingsLook::caption(QStringLiteral(
        "Restore unsent chat text when reopening this session. Nothing sends automatically. "
        "Signing out clears it. Group messages and drafts with attachments stay in memory.")));
    Drafts& drafts = m_view->context().drafts;
    // Drafts is both the receiver and what the handler refers to, so the connection ends with it.
    connect(m_drafts, &QCheckBox::toggled, &drafts, [&drafts](bool on) { drafts.keep(on); });
    return box;
}

QWidget* PreferencesViewWidget::activitySection(const QList<QWidget*>& switches)
{
    QBoxLayout* rows = nullptr;
    QGroupBox* box = SettingsLook::section(QStringLiteral("Activity"), rows);
    m_alerts = new QCheckBox(QStringLiteral("Show in-app chat alerts"));
    m_alerts->setObjectName(QStringLiteral("preferences-live-alerts"));
    rows->addWidget(m_alerts);
    rows->addWidget(SettingsLook::caption(QStringLiteral(
        "Show a banner while connected when another chat finishes, fails or needs you. For "
        "alerts when the app is closed, use Tools → Email notifications.")));
    for (QWidget* below : switches)
        rows->addWidget(below);
    Alerts& alerts = m_view->context().alerts;
    // Connected to Alerts directly, so the choice holds even if the sheet is then cancelled.
    connect(m_alerts, &QCheckBox::toggled, &alerts, [&alerts](bool on) { alerts.configure(on); });
    return box;
}

QWidget* PreferencesViewWidget::chatsSection()
{
    QBoxLayout* rows = nullptr;
    QGroupBox* box = SettingsLook::section(QStringLiteral("New chats"), rows);
    m_mode = SettingsLook::picker(QStringLiteral("preferences-mode"));
    m_harness = SettingsLook::picker(QStringLiteral("preferences-engine"));
    m_model = SettingsLook::picker(QStringLiteral("preferences-model"));
    m_thinking = SettingsLook::picker(QStringLiteral("preferences-reasoning"));
    m_visuals = SettingsLook::picker(QStringLiteral("preferences-visuals"));
    rows->addWidget(SettingsLook::titled(QStringLiteral("Mode"), m_mode));
    rows->addWidget(SettingsLook::titled(QStringLiteral("Engine"), m_harness));
    rows->addWidget(SettingsLook::titled(QStringLiteral("Model"), m_model));
    // The row is kept as well as the picker, so that title and picker can be hidden together.
    m_thinkingRow = SettingsLook::titled(QStringLiteral("Reasoning"), m_thinking);
    rows->addWidget(m_thinkingRow);
    rows->addWidget(SettingsLook::titled(QStringLiteral("Interactive visuals"), m_visuals));
    m_rurur = new QCheckBox(QStringLiteral("Rurur by default"));
    m_rurur->setObjectName(QStringLiteral("preferences-rurur"));
    rows->addWidget(m_rurur);
    // The limits 1 and 6 are given only to this control; setHelpers stores the number it receives.
    m_helpers = new Stepper(1, 6);
    m_helpers->setObjectName(QStringLiteral("preferences-helpers"));
    m_helpersTitle = SettingsLook::plain(QString());
    // Keeps the title on one line beside the stepper.
    m_helpersTitle->setWordWrap(false);
    m_helpersRow = new QWidget;
    auto* helpers = new QHBoxLayout(m_helpersRow);
    helpers->setContentsMargins(0, 0, 0, 0);
    helpers->addWidget(m_helpersTitle);
    helpers->addStretch(1);
    helpers->addWidget(m_helpers);
    // Ties the title to the stepper, since the two are laid out by hand here and not through
    // `titled`.
    labelFor(*m_helpersTitle, *m_helpers);
    rows->addWidget(m_helpersRow);

    // `activated` fires only when the person picks a row, so refilling a picker in redraw does not
    // call a setter. The row's data is passed on, not its title: picking "Agent" calls setMode
    // with "agent".
    const auto chosen = [](QComboBox* box, auto setter, PreferencesView* view) {
        connect(box, &QComboBox::activated, view,
                [box, setter, view] { (view->*setter)(box->currentData().toString()); });
    };
    chosen(m_mode, &PreferencesView::setMode, m_view);
    chosen(m_harness, &PreferencesView::setHarness, m_view);
    chosen(m_model, &PreferencesView::setModel, m_view);
    chosen(m_thinking, &PreferencesView::setThinking, m_view);
    chosen(m_visuals, &PreferencesView::setVisuals, m_view);
    connect(m_rurur, &QCheckBox::toggled, m_view, &PreferencesView::setRurur);
    connect(m_helpers, &QSpinBox::valueChanged, m_view, &PreferencesView::setHelpers);
    return box;
}

QWidget* PreferencesViewWidget::passwordSection()
{
    QBoxLayout* rows = nullptr;
    QGroupBox* box = SettingsLook::section(QStringLiteral("Change password"), rows);
    m_current = SettingsLook::secure(QStringLiteral("Current password"),
                                     QStringLiteral("preferences-current"));
    m_password = SettingsLook::secure(QStringLiteral("New password (10+ characters)"),
                                      QStringLiteral("preferences-password"));
    rows->addWidget(m_current);
    rows->addWidget(m_password);
    // The caption and the switch share one widget, so redraw can show or hide both in one step.
    m_signOutRows = new QWidget;
    auto* signOut = new QVBoxLayout(m_signOutRows);
    signOut->setContentsMargins(0, 0, 0, 0);
    signOut->addWidget(
        SettingsLook::caption(QStringLiteral("Saving your new password signs out your other "
                                             "sessions.")));
    m_signOut = new QCheckBox(QStringLiteral("Also sign out Voda computers"));
    m_signOut->setObjectName(QStringLiteral("preferences-sign-out"));
    signOut->addWidget(m_signOut);
    rows->addWidget(m_signOutRows);
    connect(m_current, &QLineEdit::textEdited, m_view, &PreferencesView::setCurrent);
    connect(m_password, &QLineEdit::textEdited, m_view, &PreferencesView::setPassword);
    connect(m_signOut, &QCheckBox::toggled, m_view, &PreferencesView::setSignOut);
    return box;
}

void PreferencesViewWidget::redraw()
{
    const PreferencesView& view = *m_view;
    // A running save locks the form, and Cancel separately because it is not part of the form.
    // Save needs no check of its own here, since canSave is false while saving.
    m_form->setEnabled(!view.saving());
    m_cancel->setEnabled(!view.saving());
    m_save->setEnabled(view.canSave());
    // Typing in this field leads here too, because setName emits `changed`; the field is then
    // given the text it already holds.
    showText(*m_name, view.name());
    m_timeZone->setText(view.timeZone());
    // Null when the drafts section was not built.
    if (m_drafts)
        setChecked(*m_drafts, view.context().drafts.keepsText());
    setChecked(*m_alerts, view.context().alerts.liveAlerts());
    SettingsLook::fill(*m_mode, modes(), view.mode());
    SettingsLook::fill(*m_harness, engines(), view.harness());
    // The rows depend on the chosen model. With models "a" and "b" and a stored "c" there are
    // three, "Current default" first; once "a" is picked, that row is gone and two remain.
    SettingsLook::fill(*m_model, view.modelChoices(), view.model());
    const QStringList levels = view.levels();
    // A model without levels leaves nothing to choose, so the row is hidden; the view's level is
    // empty then as well.
    m_thinkingRow->setVisible(!levels.isEmpty());
    SettingsLook::fill(*m_thinking, ModelChoices::levelChoices(levels), view.thinking());
    SettingsLook::fill(*m_visuals, visuals(), view.visuals());
    setChecked(*m_rurur, view.rurur());
    // Hiding the row does not reset the number: it is kept for when the switch is turned on again,
    // and Save still sends it if it differs from the account.
    m_helpersRow->setVisible(view.rurur());
    m_helpersTitle->setText(QStringLiteral("Helpers at once · ") + QString::number(view.helpers()));
    // The title and the stepper take the same number from the view, so they cannot disagree.
    m_helpers->showLoaded(view.helpers());
    showText(*m_current, view.current());
    showText(*m_password, view.password());
    // Matches what Save sends: the sign-out choice goes along only with a new password, so it is
    // shown only once one is typed.
    m_signOutRows->setVisible(!view.password().isEmpty());
    setChecked(*m_signOut, view.signOut());
    // Hidden without a problem, so an empty label takes no room in the form.
    m_problem->setVisible(view.problem().has_value());
    m_problem->setText(view.problem().value_or(QString()));
}
