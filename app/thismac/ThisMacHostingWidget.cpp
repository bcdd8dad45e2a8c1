/*
 * Builds the three sections once and then fills them from the controller whenever refresh runs.
 * The constructor must finish device, folders and work before its first refresh, which writes
 * through the pointers they set. The buttons and the login box pass requests to the view, and what
 * is shown follows from a later refresh. Folder rows are kept by id from one refresh to the next,
 * while session lines are thrown away and drawn anew.
 */
#include "app/thismac/ThisMacHostingWidget.h"

#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/Symbol.h"
#include "app/thismac/FormSection.h"
#include "app/thismac/Pill.h"
#include "app/thismac/ThisMac.h"
#include "app/thismac/ThisMacFolderRow.h"
#include "app/thismac/ThisMacTexts.h"
#include "app/thismac/ThisMacView.h"
#include "client/async/TaskSlot.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QLabel* iconLabel(const QString& symbolName, QWidget* parent)
{
    auto* icon = new QLabel(parent);
    showSymbol(*icon, symbolName, 18);
    return icon;
}

// A row of buttons at the leading edge.
void addButton(QVBoxLayout& section, QPushButton* button)
{
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button);
    buttons->addStretch(1);
    section.addLayout(buttons);
}

using Look::makeDestructive;

} // namespace

ThisMacHostingWidget::ThisMacHostingWidget(ThisMacView& view, QWidget* parent)
    : QWidget(parent), m_view(view)
{
    auto* sections = new QVBoxLayout(this);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(6);
    device(*sections);
    folders(*sections);
    work(*sections);
    refresh();
}

void ThisMacHostingWidget::device(QVBoxLayout& layout)
{
    QVBoxLayout* section = FormSection::add(layout, QStringLiteral("This Computer"),
                                            QStringLiteral("this-mac-device"));
    m_account = FormSection::valueLabel(QString(), QStringLiteral("this-mac-account"), this);
    FormSection::row(*section, QStringLiteral("Account"), m_account);
    m_device = FormSection::valueLabel(QString(), QStringLiteral("this-mac-device-value"), this);
    FormSection::row(*section, QStringLiteral("Device"), m_device);
    m_server = FormSection::valueLabel(QString(), QStringLiteral("this-mac-server-value"), this);
    FormSection::row(*section, QStringLiteral("Server"), m_server);
    // The empty text and warning tone last only until the refresh at the end of the constructor
    // sets both from the status.
    m_connection = new Pill(QString(), Tone::warning, this);
    m_connection->setObjectName(QStringLiteral("this-mac-connection"));
    FormSection::row(*section, QStringLiteral("Connection"), m_connection);
    m_lastError =
        FormSection::plainLabel(QString(), QStringLiteral("this-mac-last-error"), true, this);
    FormSection::makeRed(*m_lastError);
    QHBoxLayout* lastError = FormSection::row(*section, QStringLiteral("Last error"), m_lastError);
    // The name label has to be hidden together with its value, so it is fetched from the row's
    // layout. This relies on FormSection::row placing a QLabel as the first item; with anything
    // else there the cast gives null and refresh would dereference it.
    m_lastErrorName = qobject_cast<QLabel*>(lastError->itemAt(0)->widget());

    m_startAtLogin = new QCheckBox(QStringLiteral("Start at login"), this);
    m_startAtLogin->setObjectName(QStringLiteral("start-at-login"));
    section->addWidget(m_startAtLogin);
    // The box has already flipped when clicked arrives: a click on an unchecked box gives on =
    // true. The box is first set back to the controller's value, then true is passed to the view.
    // clicked, unlike toggled, is not emitted by setChecked, so setting it back does not run this
    // handler again.
    connect(m_startAtLogin, &QCheckBox::clicked, this, [this](bool on) {
        {
            const QSignalBlocker quiet(m_startAtLogin);
            m_startAtLogin->setChecked(m_view.mac().startsAtLogin());
        }
        m_view.setStartsAtLogin(on);
    });
    auto* signOut = new QPushButton(QStringLiteral("Sign out this computer"), this);
    signOut->setObjectName(QStringLiteral("sign-out-this-mac"));
    makeDestructive(*signOut);
    addButton(*section, signOut);
    connect(signOut, &QPushButton::clicked, this,
            [this] { runDetached(m_view.signOut(), QStringLiteral("Signing this computer out")); });
}

void ThisMacHostingWidget::folders(QVBoxLayout& layout)
{
    QVBoxLayout* section =
        FormSection::add(layout, QStringLiteral("Folders"), QStringLiteral("this-mac-folders"));
    m_noFolders = FormSection::plainLabel(
        QStringLiteral("No folders yet. Pi works only in folders you add here."),
        QStringLiteral("no-folders"), false, this);
    Look::makeSecondary(*m_noFolders);
    section->addWidget(m_noFolders);
    // Stays empty here; refreshFolders fills it with one row per folder id.
    m_folderRows = new QVBoxLayout;
    m_folderRows->setContentsMargins(0, 0, 0, 0);
    section->addLayout(m_folderRows);
    auto* add = new QPushButton(QStringLiteral("Add folder\u2026"), this);
    // The window follows the desktop, not the application's scheme.
    add->setIcon(symbol(QStringLiteral("folder.badge.plus"), *add));
    add->setObjectName(QStringLiteral("add-folder"));
    addButton(*section, add);
    connect(add, &QPushButton::clicked, this,
            [this] { runDetached(m_view.addFolder(), QStringLiteral("Adding a folder")); });
}

void ThisMacHostingWidget::work(QVBoxLayout& layout)
{
    QVBoxLayout* section =
        FormSection::add(layout, QStringLiteral("Active work"), QStringLiteral("this-mac-work"));
    m_noSessions = FormSection::plainLabel(QStringLiteral("No Voda sessions on this computer."),
                                           QStringLiteral("no-sessions"), false, this);
    Look::makeSecondary(*m_noSessions);
    section->addWidget(m_noSessions);
    // Parent of the symbols, labels and pills that refreshSessions creates, which keeps them apart
    // from the section's lasting widgets.
    m_sessions = new QWidget(this);
    m_sessionLines = new QVBoxLayout(m_sessions);
    m_sessionLines->setContentsMargins(0, 0, 0, 0);
    section->addWidget(m_sessions);
    m_stopAll = new QPushButton(QStringLiteral("Stop all work"), this);
    m_stopAll->setIcon(symbol(QStringLiteral("stop.circle"), *m_stopAll));
    m_stopAll->setObjectName(QStringLiteral("stop-all-work"));
    makeDestructive(*m_stopAll);
    addButton(*section, m_stopAll);
    connect(m_stopAll, &QPushButton::clicked, &m_view, &ThisMacView::stopAll);
}

void ThisMacHostingWidget::refresh()
{
    const ThisMac& mac = m_view.mac();
    const std::optional<HostState>& state = mac.state();
    const VodaHostStatus& status = mac.status();
    // Without a state the three values go blank, so nothing from an earlier state remains on
    // screen.
    m_account->setText(state ? state->account.email : QString());
    m_device->setText(state ? state->deviceName : QString());
    m_server->setText(state ? state->server : QString());
    m_connection->setText(status.connection);
    m_connection->setTone(status.online ? Tone::success : Tone::warning);
    m_lastError->setText(status.lastError.value_or(QString()));
    // Follows whether an error is present, not its text: an error with an empty text would still
    // show the row.
    m_lastError->setVisible(status.lastError.has_value());
    m_lastErrorName->setVisible(status.lastError.has_value());
    {
        // The blocker holds back toggled while the box is brought into line with the controller,
        // so a refresh cannot pass for a turn by the person.
        const QSignalBlocker quiet(m_startAtLogin);
        m_startAtLogin->setChecked(mac.startsAtLogin());
    }
    refreshFolders();
    refreshSessions();
}

// Matches the rows on screen to the status by folder id, in the status's order. With rows a and b
// on screen and a status of b, c, c, row b is reused, c is created once and the second c is
// skipped. Row a is then all that is left in m_folders and is removed, and m_folders becomes b and
// c.
void ThisMacHostingWidget::refreshFolders()
{
    const QList<VodaHostFolderStatus>& rows = m_view.mac().status().folders;
    m_noFolders->setVisible(rows.isEmpty());
    // Empties the layout so the rows can be added again in the new order. Deleting a layout item
    // does not delete its widget, so the rows live on as children of this widget.
    while (QLayoutItem* item = m_folderRows->takeAt(0))
        delete item;
    QHash<QString, ThisMacFolderRow*> kept;
    for (const VodaHostFolderStatus& row : rows) {
        const QString& id = row.folder.id;
        // The first entry for an id wins. Its row has already been taken out of m_folders, so
        // without this test a duplicate would create a second widget and replace the first in
        // kept.
        if (kept.contains(id))
            continue;
        // Taking the row out, rather than looking it up, leaves in m_folders just those rows whose
        // folder is no longer in the status.
        ThisMacFolderRow* shown = m_folders.take(id);
        if (!shown)
            shown = new ThisMacFolderRow(m_view, id, this);
        shown->showStatus(row);
        m_folderRows->addWidget(shown);
        shown->show();
        kept.insert(id, shown);
    }
    // Deleted later: the click that led here may still be on its way out of a switch.
    for (ThisMacFolderRow* gone : std::as_const(m_folders)) {
        // deleteLater acts only once control is back in the event loop. Until then the row,
        // already out of the layout, would stay painted at its old place.
        gone->hide();
        gone->deleteLater();
    }
    // The old map still holds pointers to the rows due for deletion, so it must be replaced before
    // the next refresh could take one of them.
    m_folders = kept;
}

void ThisMacHostingWidget::refreshSessions()
{
    const ThisMac& mac = m_view.mac();
    // The session lines hold no control, so drawing them again takes no focus away.
    FormLook::clear(m_sessionLines);
    m_noSessions->setVisible(mac.status().sessions.isEmpty());
    for (const VodaHostSessionStatus& row : mac.status().sessions) {
        auto* line = new QHBoxLayout;
        line->addWidget(
            iconLabel(QStringLiteral("chevron.left.forwardslash.chevron.right"), m_sessions));
        line->addWidget(FormSection::plainLabel(row.folder, QStringLiteral("session-") + row.id,
                                                false, m_sessions));
        line->addStretch(1);
        // No pill appears for 0 questions; from 1 on, the count goes into its text.
        if (row.questions >= 1) {
            auto* waiting =
                new Pill(ThisMacTexts::waiting(row.questions), Tone::accent, m_sessions);
            waiting->setObjectName(QStringLiteral("session-waiting-") + row.id);
            line->addWidget(waiting);
        }
        auto* state = row.running ? new Pill(QStringLiteral("Running"), Tone::success, m_sessions)
                                  : new Pill(QStringLiteral("Idle"), Tone::secondary, m_sessions);
        state->setObjectName(QStringLiteral("session-state-") + row.id);
        line->addWidget(state);
        m_sessionLines->addLayout(line);
    }
    // Set on every refresh, since the view's answer may change along with the sessions.
    m_stopAll->setEnabled(m_view.canStopAll());
}
