/*
 * Answers what can be done on one computer, found by its id in the shared ChatList. It keeps no
 * copy of the record: each question searches the list again, so answers follow the list, and
 * changed tells the screen when to ask. The list and the open chat are held by reference and must
 * outlive this object.
 */
#include "app/computers/ComputerView.h"

#include "app/workspace/ChatList.h"
#include "app/workspace/OpenChat.h"

ComputerView::ComputerView(const ChatList& list, OpenChat& openChat, Controller controller,
                           QString id, QObject* parent)
    : QObject(parent), m_list(list), m_openChat(openChat), m_controller(std::move(controller)),
      m_id(std::move(id))
{
    // Changes is a set of flags, and one of these three is enough to pass the signal on; other
    // list changes are dropped here.
    connect(&list, &ChatList::changed, this, [this](ChatList::Changes changes) {
        if (changes & (ChatList::Devices | ChatList::Folders | ChatList::AdmissionOpen))
            Q_EMIT changed();
    });
}

// Gives a copy of the first device with this id, or nothing once the computer has left the list,
// so callers must test the result before reading it.
std::optional<Record> ComputerView::computer() const
{
    for (const Record& device : m_list.devices())
        if (device.text(QStringLiteral("id")) == m_id)
            return device;
    return std::nullopt;
}

QString ComputerView::title() const
{
    const std::optional<Record> found = computer();
    return found ? found->text(QStringLiteral("name")) : QStringLiteral("Computer");
}

// The first obstacle found is the one shown, so an offline computer is reported as offline even
// when new sessions are paused too. No value comes back exactly when startsSessions() is true; a
// condition added to one has to be added to the other.
std::optional<QString> ComputerView::status() const
{
    const std::optional<Record> found = computer();
    if (!found || !found->flag(QStringLiteral("online")))
        return QStringLiteral("Offline. Reconnect this computer to work here.");
    if (!m_controller.supports(found))
        return QStringLiteral("This connection supports viewing only. Update Vudi and Velquarin "
                              "Voda to enable Apple controls.");
    if (!m_list.admissionOpen())
        return QStringLiteral("New Voda sessions are paused.");
    return std::nullopt;
}

QList<Record> ComputerView::folders() const
{
    QList<Record> registered;
    for (const Record& folder : m_list.folders())
        if (folder.text(QStringLiteral("deviceId")) == m_id)
            registered.append(folder);
    return registered;
}

bool ComputerView::startsSessions() const
{
    const std::optional<Record> found = computer();
    return m_list.admissionOpen() && found && found->flag(QStringLiteral("online")) &&
           m_controller.supports(found);
}

// Only the folder's own flag is read here, while the rest concerns this view's computer, so pass a
// folder that came from folders().
bool ComputerView::canStart(const Record& folder) const
{
    return folder.flag(QStringLiteral("appControl")) && startsSessions();
}

// Pairs with disappear(), which clears the watched device again by passing no id.
void ComputerView::appear()
{
    m_openChat.watchDevice(m_id);
}

void ComputerView::disappear()
{
    m_openChat.watchDevice(std::nullopt);
}
