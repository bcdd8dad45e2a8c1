#include "app/thismac/ThisMacHostingWidget.h"

#include "app/kit/Look.h"
#include "app/kit/Symbol.h"
#include "app/thismac/FormSection.h"
#include "app/thismac/Pill.h"
#include "app/thismac/ThisMac.h"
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
    icon->setPixmap(symbol(symbolName).pixmap(18, 18));
    return icon;
}

// A switch that shows `shown` and hands the person's turn to `turned`, then shows `shown`
// again: only the host's report may change it.
QCheckBox* hostSwitch(const QString& text, const QString& name, bool shown, QWidget* parent,
                      std::function<void(bool)> turned)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setChecked(shown);
    QObject::connect(box, &QCheckBox::clicked, box, [box, shown, turned](bool on) {
        {
            const QSignalBlocker quiet(box);
            box->setChecked(shown);
        }
        turned(on);
    });
    return box;
}

void redText(QLabel& label)
{
    label.setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(Look::red().name()));
}

using Look::makeDestructive;

} // namespace

ThisMacHostingWidget::ThisMacHostingWidget(ThisMacView& view, QWidget* parent)
    : QWidget(parent), m_view(view)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    refresh();
}

void ThisMacHostingWidget::refresh()
{
    if (m_content) {
        // Deleted later: the click that led here may still be on its way out of a switch.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto* sections = new QVBoxLayout(m_content);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(6);
    device(*sections);
    folders(*sections);
    work(*sections);
    layout()->addWidget(m_content);
    // Shown now rather than when the layout gets to it, so no redraw leaves the face empty.
    m_content->show();
}

void ThisMacHostingWidget::device(QVBoxLayout& layout)
{
    const ThisMac& mac = m_view.mac();
    const std::optional<HostState>& state = mac.state();
    const VodaHostStatus& status = mac.status();
    QVBoxLayout* section = FormSection::add(layout, QStringLiteral("This Computer"),
                                            QStringLiteral("this-mac-device"));
    QWidget* parent = m_content;
    FormSection::row(*section, QStringLiteral("Account"),
                     FormSection::valueLabel(state ? state->account.email : QString(),
                                             QStringLiteral("this-mac-account"), parent));
    FormSection::row(*section, QStringLiteral("Device"),
                     FormSection::valueLabel(state ? state->deviceName : QString(),
                                             QStringLiteral("this-mac-device-value"), parent));
    FormSection::row(*section, QStringLiteral("Server"),
                     FormSection::valueLabel(state ? state->server : QString(),
                                             QStringLiteral("this-mac-server-value"), parent));
    auto* connection =
        new Pill(status.connection, status.online ? Look::green() : Pill::orange(), parent);
    connection->setObjectName(QStringLiteral("this-mac-connection"));
    FormSection::row(*section, QStringLiteral("Connection"), connection);
    if (status.lastError) {
        auto* lastError = FormSection::plainLabel(
            *status.lastError, QStringLiteral("this-mac-last-error"), true, parent);
        redText(*lastError);
        FormSection::row(*section, QStringLiteral("Last error"), lastError);
    }
    section->addWidget(hostSwitch(QStringLiteral("Start at login"),
                                  QStringLiteral("start-at-login"), mac.startsAtLogin(), parent,
                                  [this](bool on) { m_view.setStartsAtLogin(on); }));
    auto* signOut = new QPushButton(QStringLiteral("Sign out this computer"), parent);
    signOut->setObjectName(QStringLiteral("sign-out-this-mac"));
    makeDestructive(*signOut);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(signOut);
    buttons->addStretch(1);
    section->addLayout(buttons);
    connect(signOut, &QPushButton::clicked, this,
            [this] { runDetached(m_view.signOut(), QStringLiteral("Signing this computer out")); });
}

void ThisMacHostingWidget::folders(QVBoxLayout& layout)
{
    const VodaHostStatus& status = m_view.mac().status();
    QVBoxLayout* section =
        FormSection::add(layout, QStringLiteral("Folders"), QStringLiteral("this-mac-folders"));
    if (status.folders.isEmpty()) {
        auto* none = FormSection::plainLabel(
            QStringLiteral("No folders yet. Pi works only in folders you add here."),
            QStringLiteral("no-folders"), false, m_content);
        Look::makeSecondary(*none);
        section->addWidget(none);
    }
    for (const VodaHostFolderStatus& row : status.folders)
        folder(*section, row);
    auto* add = new QPushButton(symbol(QStringLiteral("folder.badge.plus")),
                                QStringLiteral("Add folder\u2026"), m_content);
    add->setObjectName(QStringLiteral("add-folder"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addStretch(1);
    section->addLayout(buttons);
    connect(add, &QPushButton::clicked, this,
            [this] { runDetached(m_view.addFolder(), QStringLiteral("Adding a folder")); });
}

void ThisMacHostingWidget::folder(QVBoxLayout& section, const VodaHostFolderStatus& row)
{
    const HostState::Folder& folder = row.folder;
    auto* block = new QWidget(m_content);
    block->setObjectName(QStringLiteral("folder-") + folder.id);
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 4, 0, 4);
    lines->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->addWidget(iconLabel(QStringLiteral("folder"), block));
    auto* name = FormSection::plainLabel(folder.name, QStringLiteral("folder-name"), false, block);
    name->setFont(Look::scaled(name->font(), 1.05, QFont::DemiBold));
    header->addWidget(name);
    header->addStretch(1);
    if (row.syncError) {
        auto* failed = new Pill(QStringLiteral("Sync failed"), Look::red(), block);
        failed->setObjectName(QStringLiteral("folder-sync-failed"));
        header->addWidget(failed);
    }
    auto* forget = new QPushButton(QStringLiteral("Forget\u2026"), block);
    forget->setObjectName(QStringLiteral("folder-forget"));
    Look::makeBorderless(*forget);
    header->addWidget(forget);
    lines->addLayout(header);

    auto* path = FormSection::plainLabel(folder.path, QStringLiteral("folder-path"), true, block);
    path->setFont(Look::monospace(path->font(), 0.85));
    Look::makeSecondary(*path);
    lines->addWidget(path);
    lines->addWidget(hostSwitch(QStringLiteral("App control"), QStringLiteral("folder-app-control"),
                                folder.appControl, block, [this, folder](bool on) {
                                    runDetached(m_view.turnAppControl(folder, on),
                                                QStringLiteral("Changing App control"));
                                }));
    QCheckBox* tavro =
        hostSwitch(QStringLiteral("Tavro delegation"), QStringLiteral("folder-tavro-delegation"),
                   folder.tavroDelegation, block, [this, folder](bool on) {
                       runDetached(m_view.turnTavroDelegation(folder, on),
                                   QStringLiteral("Changing Tavro delegation"));
                   });
    tavro->setEnabled(ThisMacView::canTurnTavroDelegation(folder));
    lines->addWidget(tavro);
    if (row.syncError) {
        auto* error = FormSection::plainLabel(*row.syncError, QStringLiteral("folder-sync-error"),
                                              true, block);
        error->setFont(Look::scaled(error->font(), 0.85));
        redText(*error);
        lines->addWidget(error);
    }
    section.addWidget(block);
    connect(forget, &QPushButton::clicked, this, [this, folder] { m_view.askToForget(folder); });
}

void ThisMacHostingWidget::work(QVBoxLayout& layout)
{
    const ThisMac& mac = m_view.mac();
    QVBoxLayout* section =
        FormSection::add(layout, QStringLiteral("Active work"), QStringLiteral("this-mac-work"));
    if (mac.status().sessions.isEmpty()) {
        auto* none = FormSection::plainLabel(QStringLiteral("No Voda sessions on this computer."),
                                             QStringLiteral("no-sessions"), false, m_content);
        Look::makeSecondary(*none);
        section->addWidget(none);
    }
    for (const VodaHostSessionStatus& row : mac.status().sessions)
        session(*section, row);
    auto* stopAll = new QPushButton(symbol(QStringLiteral("stop.circle")),
                                    QStringLiteral("Stop all work"), m_content);
    stopAll->setObjectName(QStringLiteral("stop-all-work"));
    stopAll->setEnabled(m_view.canStopAll());
    makeDestructive(*stopAll);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(stopAll);
    buttons->addStretch(1);
    section->addLayout(buttons);
    connect(stopAll, &QPushButton::clicked, &m_view, &ThisMacView::stopAll);
}

void ThisMacHostingWidget::session(QVBoxLayout& section, const VodaHostSessionStatus& row)
{
    auto* line = new QHBoxLayout;
    line->addWidget(
        iconLabel(QStringLiteral("chevron.left.forwardslash.chevron.right"), m_content));
    auto* name =
        FormSection::plainLabel(row.folder, QStringLiteral("session-") + row.id, false, m_content);
    line->addWidget(name);
    line->addStretch(1);
    if (row.questions >= 1) {
        auto* waiting = new Pill(ThisMacTexts::waiting(row.questions), Pill::blue(), m_content);
        waiting->setObjectName(QStringLiteral("session-waiting-") + row.id);
        line->addWidget(waiting);
    }
    auto* state = row.running
                      ? new Pill(QStringLiteral("Running"), Look::green(), m_content)
                      : new Pill(QStringLiteral("Idle"), Look::secondary(*m_content), m_content);
    state->setObjectName(QStringLiteral("session-state-") + row.id);
    line->addWidget(state);
    section.addLayout(line);
}
