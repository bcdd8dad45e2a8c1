/*
 * Works out the wording and button state of a Voda session's strip from the chat's execution
 * record, the chat list and the open chat. Nothing is stored, so whoever shows the answers has to
 * ask again after a change. The button's title and the request sent by a press both depend on the
 * screen's mine(), evaluated separately each time.
 */
#include "app/conversation/VodaControlBar.h"

#include "app/conversation/ConversationView.h"
#include "app/workspace/ChatList.h"
#include "app/workspace/OpenChat.h"
#include "client/api/JsonInteger.h"
#include "client/async/TaskSlot.h"
#include "client/text/TextRules.h"

#include <QStringList>

// A record that is not listed leaves out its part and the separator too: device "Laptop" and
// folder "site" give "Laptop / site", the folder alone gives "site", and neither gives an empty
// string.
QString VodaControlBar::title() const
{
    QStringList parts;
    const ChatList& chatList = m_screen.parts().chatList;
    if (const std::optional<Record> device = chatList.device(m_screen.chat()))
        parts.append(device->text(QStringLiteral("name")));
    if (const std::optional<Record> folder = chatList.folder(m_screen.chat()))
        parts.append(folder->text(QStringLiteral("name")));
    return parts.join(QStringLiteral(" / "));
}

QString VodaControlBar::connection() const
{
    const QString word = m_screen.chat().execution().text(QStringLiteral("connection"));
    return word.isEmpty() ? tr("Unknown") : TextRules::capitalizedWords(word);
}

QString VodaControlBar::controller() const
{
    if (m_screen.mine())
        return tr("You have control");
    // Control held here has already been answered above, so this names some other holder. The id
    // decides whether there is one; the kind only words it, so a kind without an id still reads
    // "No controller".
    const Record holder = m_screen.chat().execution().object(QStringLiteral("controller"));
    if (!holder.text(QStringLiteral("id")).isEmpty())
        return TextRules::capitalizedWords(holder.text(QStringLiteral("kind"))) +
               tr(" has control");
    return tr("No controller");
}

std::optional<QString> VodaControlBar::stopWarning() const
{
    if (!m_screen.chat().execution().flag(QStringLiteral("stopUnconfirmed")))
        return std::nullopt;
    return tr("Stop unconfirmed. Work may still be running.");
}

std::optional<QString> VodaControlBar::queue() const
{
    const std::optional<qint64> ahead = jsonInteger(m_screen.chat()
                                                        .execution()
                                                        .object(QStringLiteral("queue"))
                                                        .fields()
                                                        .value(QStringLiteral("ahead")));
    // This tests the optional, not the number, so a count of 0 would still read "Queued · 0
    // ahead".
    if (!ahead)
        return std::nullopt;
    return tr("Queued \u00b7 %1 ahead").arg(*ahead);
}

// A managed chat gets no button, even where the chat list would allow control.
bool VodaControlBar::showsButton() const
{
    return !m_screen.chat().managed() && m_screen.parts().chatList.canControl(m_screen.chat());
}

QString VodaControlBar::buttonTitle() const
{
    return m_screen.mine() ? tr("Return control") : tr("Take control");
}

bool VodaControlBar::buttonEnabled() const
{
    return !m_screen.parts().openChat.busy();
}

void VodaControlBar::press()
{
    // The request asks for the opposite of what mine() says at the moment of the press, not of the
    // title last drawn.
    runDetached(m_screen.parts().openChat.control(m_screen.chat(), !m_screen.mine()),
                QStringLiteral("change control of the Voda session"));
}
