/*
 * Draws the access rules page from an AccessSettings it owns and turns clicks into calls on it.
 * Each changed() signal rebuilds the rows from the stored overview, so the controls hold no state
 * of their own and fall back to the server's values on a redraw. confirmingChanged() opens or
 * closes the question that guards a risky choice. The page loads once when built, and again after
 * a write, on the refresh shortcut or when a coworker's web page reports back.
 */
#include "app/settings/AccessSettingsWidget.h"

#include "app/kit/Confirmation.h"
#include "app/kit/FormLook.h"
#include "app/kit/FormPage.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"
#include "app/settings/SettingsLook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The values are day counts kept as text, because the picker is matched against QString::number()
// of the current days and its choice is turned back with toLongLong().
const QList<ModelChoices::Choice>& retentions()
{
    static const QList<ModelChoices::Choice> all{{QStringLiteral("1 day"), QStringLiteral("1")},
                                                 {QStringLiteral("7 days"), QStringLiteral("7")},
                                                 {QStringLiteral("30 days"), QStringLiteral("30")}};
    return all;
}

} // namespace

AccessSettingsWidget::AccessSettingsWidget(SettingsRequest context, OpenWeb openWeb,
                                           QWidget* parent)
    : QWidget(parent), m_settings(new AccessSettings(std::move(context), this)),
      m_openWeb(std::move(openWeb)), m_form(new QWidget)
{
    setObjectName(QStringLiteral("settings-access-page"));
    // formPage() sets m_content, the layout that redraw() fills, so this has to come before the
    // first redraw.
    fillWith(this, formPage(m_settings->activity(), m_form, m_content, FormHeight::fitted));
    connect(m_settings, &AccessSettings::changed, this, &AccessSettingsWidget::redraw);
    connect(m_settings, &AccessSettings::confirmingChanged, this,
            &AccessSettingsWidget::showConfirmation);
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, m_settings, &AccessSettings::reload);
    // Draws once before loading, so the page doesn't depend on a signal for its first content.
    redraw();
    m_settings->reload();
}

void AccessSettingsWidget::redraw()
{
    // Blocks the controls while a load or write runs, so a second change can't be clicked on top
    // of it. The refresh shortcut belongs to the page and not to the form, so this doesn't switch
    // it off.
    m_form->setEnabled(!m_settings->busy());
    SettingsLook::clear(m_content);
    if (m_settings->overview()) {
        content(*m_content);
    } else if (!m_settings->busy()) {
        auto* progress = new QProgressBar;
        progress->setRange(0, 0);
        m_content->addWidget(progress);
    }
}

// Adds the sections in page order. Coworkers, rule groups and computers are left out when empty;
// the pause, file and closing sections are drawn for any overview. SettingsLook::section() sets
// the layout pointer given to it, so each pointer is used only after that call.
void AccessSettingsWidget::content(QBoxLayout& rows)
{
    AccessSettings* settings = m_settings;
    if (settings->adminOff())
        rows.addWidget(SettingsLook::orange(
            QStringLiteral("An administrator has turned agents off on this server.")));

    QBoxLayout* pause = nullptr;
    rows.addWidget(SettingsLook::section(QString(), pause));
    auto* paused = new QCheckBox(QStringLiteral("Pause all agents"));
    paused->setObjectName(QStringLiteral("access-pause"));
    paused->setChecked(settings->paused());
    // clicked fires for the person's click but not for setChecked() above. With toggled connected
    // before that call, drawing a paused account would send a change.
    connect(paused, &QCheckBox::clicked, settings, &AccessSettings::setPaused);
    pause->addWidget(paused);
    pause->addWidget(
        SettingsLook::labeled(QStringLiteral("All agents fully autonomous"), settings->autonomy()));
    pause->addWidget(SettingsLook::caption(settings->pauseFooter()));

    if (const QList<Record> coworkers = settings->coworkers(); !coworkers.isEmpty()) {
        QBoxLayout* list = nullptr;
        rows.addWidget(SettingsLook::section(QStringLiteral("Your coworkers"), list));
        for (const Record& coworker : coworkers) {
            QBoxLayout* lines = nullptr;
            QPushButton* button = RowLook::rowButton(QStringLiteral("access-coworker-") +
                                                         coworker.text(QStringLiteral("profileId")),
                                                     lines);
            // The name takes the free width through its stretch of 1, which pushes the project and
            // summary to the right edge.
            auto* line = new QHBoxLayout;
            line->addWidget(
                RowLook::passive(SettingsLook::plain(coworker.text(QStringLiteral("name")))), 1);
            line->addWidget(
                RowLook::passive(SettingsLook::secondary(AccessSettings::coworkerValue(coworker))));
            lines->addLayout(line);
            connect(button, &QPushButton::clicked, settings, [this, coworker] {
                const std::optional<ServerPage> page = m_settings->coworkerPage(coworker);
                // Without a page, coworkerPage() has already put the reason in the problem text,
                // so there is nothing more to do here.
                if (!page || !m_openWeb)
                    return;
                // The web page may report back long after this one has closed. The guarded pointer
                // turns that late call into nothing instead of a use of a deleted object.
                const QPointer<AccessSettings> shown = m_settings;
                m_openWeb(*page, [shown] {
                    if (shown)
                        shown->reload();
                });
            });
            list->addWidget(button);
        }
    }

    for (const AccessSettings::Group& group : AccessSettings::groups()) {
        const QList<Record> lines = settings->lines(group);
        // Skips the group before its box is made, so no heading stands over an empty list.
        if (lines.isEmpty())
            continue;
        QBoxLayout* list = nullptr;
        rows.addWidget(SettingsLook::section(group.title, list));
        for (const Record& line : lines)
            list->addWidget(ruleRow(line));
    }

    QBoxLayout* files = nullptr;
    rows.addWidget(SettingsLook::section(QStringLiteral("Files agents save"), files));
    auto* retention = FormLook::picker();
    retention->setObjectName(QStringLiteral("access-retention"));
    SettingsLook::fill(*retention, retentions(), QString::number(settings->retentionDays()));
    // activated comes from the person's choice and not from filling the picker, so a redraw sends
    // nothing. Picking "30 days" carries the text "30", which becomes the number 30.
    connect(retention, &QComboBox::activated, settings, [settings, retention] {
        settings->setRetention(retention->currentData().toString().toLongLong());
    });
    files->addWidget(
        SettingsLook::titled(QStringLiteral("Unreviewed files are deleted after"), retention));
    files->addWidget(SettingsLook::labeled(QStringLiteral("Waiting for your review"),
                                           QString::number(settings->waitingForReview())));

    if (const QList<Record> computers = settings->computers(); !computers.isEmpty()) {
        QBoxLayout* list = nullptr;
        rows.addWidget(SettingsLook::section(QStringLiteral("Your computers"), list));
        for (const Record& computer : computers)
            list->addWidget(SettingsLook::labeled(
                AccessSettings::computerLabel(computer),
                computer.object(QStringLiteral("line")).text(QStringLiteral("label"))));
    }

    QBoxLayout* last = nullptr;
    rows.addWidget(SettingsLook::section(QString(), last));
    last->addWidget(SettingsLook::labeled(QStringLiteral("Places with rules of their own"),
                                          QString::number(settings->placesWithOwnRules())));
    last->addWidget(SettingsLook::labeled(QStringLiteral("Done on their own today"),
                                          QString::number(settings->doneToday())));
    last->addWidget(SettingsLook::caption(
        QStringLiteral("Limits, each place's rules and the record of what agents did open on the "
                       "web.")));
}

// Builds one rule's picker with its reason below. The permission key names the picker, so
// chat_post gives "access-chat_post".
QWidget* AccessSettingsWidget::ruleRow(const Record& line)
{
    auto* row = new QWidget;
    auto* stack = new QVBoxLayout(row);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    const QString permission = line.text(QStringLiteral("permission"));
    auto* picker = FormLook::picker();
    picker->setObjectName(QStringLiteral("access-") + permission);
    SettingsLook::fill(*picker, AccessSettings::items(line), AccessAction::option(line));
    AccessSettings* settings = m_settings;
    // The line is copied into the handler, so choose() gets the rule as this row drew it. If the
    // choice then needs confirming and is refused, the redraw puts the picker back.
    connect(picker, &QComboBox::activated, settings,
            [settings, picker, line] { settings->choose(line, picker->currentData().toString()); });
    stack->addWidget(SettingsLook::titled(AccessSettings::title(permission), picker));
    if (const QString because = line.text(QStringLiteral("because")); !because.isEmpty())
        stack->addWidget(SettingsLook::caption(because));
    return row;
}

// Handles both directions of the signal: a choice that now waits opens the question, and one that
// was sent or dropped closes it.
void AccessSettingsWidget::showConfirmation()
{
    if (!m_settings->confirming()) {
        if (m_question)
            m_question->close();
        return;
    }
    if (m_question)
        m_question->close();
    // The kit's question: its words plain, the informative ones too.
    QMessageBox* box =
        questionBox(QStringLiteral("access-confirmation"), QStringLiteral("Allow without asking?"),
                    m_settings->confirmText(), this, QMessageBox::Question);
    QPushButton* allow = box->addButton(QStringLiteral("Allow"), QMessageBox::AcceptRole);
    allow->setObjectName(QStringLiteral("access-allow"));
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("access-cancel"));
    // Cancel answers both Enter and Escape, so a stray key can't grant the permission.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    m_question = box;
    const QPointer<AccessSettings> settings = m_settings;
    // The click is compared with the Allow button itself, so any other button counts as a refusal.
    connect(box, &QMessageBox::buttonClicked, m_settings,
            [settings, allow](QAbstractButton* button) {
                if (!settings)
                    return;
                if (button == allow)
                    settings->allow();
                else
                    settings->cancel();
            });
    // Covers closing the dialog without a button, which would otherwise leave the choice pending.
    // After a click on Cancel it may run as well, and cancel() then finds nothing to drop.
    connect(box, &QDialog::rejected, m_settings, [settings] {
        if (settings)
            settings->cancel();
    });
    // open() returns at once and the answer arrives through the signals, so the handlers are
    // connected before it.
    box->open();
}
