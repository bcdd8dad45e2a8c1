/*
 * Offers a chat's attachment sources and turns a pick into a file in that chat's draft.
 * attachPhoto() and attachFile() wrap their conversion in a producer for prepare(), which raises
 * the preparing flag, awaits attach() and lowers the flag again. attach() is static and works on
 * its own guarded pointers and chat id, so it can finish after the button is gone.
 */
#include "app/conversation/attachments/AttachmentButton.h"

#include "app/conversation/attachments/Importer.h"
#include "app/workspace/Alerts.h"
#include "app/workspace/ChatList.h"
#include "app/workspace/Drafts.h"
#include "client/api/VudiError.h"
#include "host/files/OffThread.h"

#include <QFile>

namespace {

// The photo's bytes as the picker hands them over.
QByteArray photoData(const QString& path)
{
    QFile file(path);
    QByteArray data;
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    // A file that cannot be opened and one without any bytes both arrive here as empty data and
    // end in the same error.
    if (data.isEmpty())
        throw VudiError(QStringLiteral("Could not load the photo."));
    return data;
}

QCoro::Task<DraftFile> importPhoto(QString path)
{
    std::function<QByteArray()> read = [path] {
        return photoData(path);
    };
    // The read and then the conversion each run away from the calling thread, so neither a slow
    // disk nor a large photo holds up the GUI.
    QByteArray data = co_await OffThread<QByteArray>::run(std::move(read));
    co_return co_await Importer::jpegAsync(std::move(data));
}

} // namespace

AttachmentButton::AttachmentButton(ChatList& chatList, Drafts& drafts, Alerts& alerts, Record chat,
                                   QObject* parent)
    : QObject(parent), m_targets{&chatList, &drafts, &alerts}, m_chat(std::move(chat))
{
    connect(&chatList, &ChatList::changed, this, [this](ChatList::Changes changes) {
        if (changes & ChatList::Chats)
            Q_EMIT chatChanged();
    });
}

Record AttachmentButton::chat() const
{
    // The lookup uses the id of the first record, which is why m_chat is kept although its other
    // fields may be out of date.
    if (m_targets.chatList)
        if (std::optional<Record> current = m_targets.chatList->find(m_chat.id()))
            return *current;
    return m_chat;
}

QStringList AttachmentButton::entries() const
{
    if (chat().execution().text(QStringLiteral("kind")) == QLatin1String("device"))
        return {QStringLiteral("Photos")};
    return {QStringLiteral("Photos"), QStringLiteral("Files")};
}

bool AttachmentButton::textOnly() const
{
    return chat().text(QStringLiteral("mode")) != QLatin1String("agent");
}

QString AttachmentButton::symbolName() const
{
    return m_preparing ? QStringLiteral("hourglass") : QStringLiteral("plus.circle");
}

QCoro::Task<void> AttachmentButton::attachPhoto(QString path)
{
    // The lambda is not a coroutine itself. It calls one that takes the path by value, so the path
    // lives in that coroutine's frame and does not depend on the lambda's captures.
    return prepare([path] { return importPhoto(path); });
}

QCoro::Task<void> AttachmentButton::attachFile(QString path)
{
    // The text rule is fixed at the pick; a chat whose mode changes during the conversion does not
    // alter it.
    const bool text = textOnly();
    return prepare([path, text] { return Importer::documentAsync(path, text); });
}

QCoro::Task<void> AttachmentButton::prepare(Producer producer)
{
    // The button may be destroyed during the await, so afterwards its members are reached only
    // through this guarded pointer. attach() catches what the producer throws, so the flag is
    // lowered after a failed conversion too.
    QPointer<AttachmentButton> self(this);
    setPreparing(true);
    const QString chat = m_chat.id();
    co_await attach(m_targets, chat, std::move(producer));
    if (self)
        self->setPreparing(false);
}

QCoro::Task<void> AttachmentButton::attach(Targets targets, QString chat, Producer producer)
{
    try {
        // The producer is both called and awaited inside the try, so an error from either step
        // reaches the alerts.
        const DraftFile file = co_await producer();
        // A chat deleted meanwhile quietly receives nothing; a listed one takes the file with
        // its record of now (its controller revision above all).
        if (!targets.chatList || !targets.drafts)
            co_return;
        if (const std::optional<Record> current = targets.chatList->find(chat))
            targets.drafts->attach(file, *current);
    } catch (...) {
        if (targets.alerts)
            targets.alerts->report(std::current_exception());
    }
}

void AttachmentButton::setPreparing(bool preparing)
{
    // Only a real change is signalled, which spares listeners a needless redraw.
    if (preparing == m_preparing)
        return;
    m_preparing = preparing;
    Q_EMIT preparingChanged();
}
