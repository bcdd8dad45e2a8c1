#include "app/conversation/attachments/AttachmentButton.h"

#include "app/conversation/attachments/Importer.h"
#include "app/workspace/Workspace.h"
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
    if (data.isEmpty())
        throw VudiError(QStringLiteral("Could not load the photo."));
    return data;
}

QCoro::Task<DraftFile> importPhoto(QString path)
{
    std::function<QByteArray()> read = [path] {
        return photoData(path);
    };
    QByteArray data = co_await OffThread<QByteArray>::run(std::move(read));
    co_return co_await Importer::jpegAsync(std::move(data));
}

std::optional<Record> listed(const Workspace& workspace, const QString& chat)
{
    for (const Record& candidate : workspace.chatList().chats()) {
        if (candidate.id() == chat)
            return candidate;
    }
    return std::nullopt;
}

} // namespace

AttachmentButton::AttachmentButton(Workspace& workspace, Record chat, QObject* parent)
    : QObject(parent), m_workspace(&workspace), m_chat(std::move(chat))
{}

Record AttachmentButton::chat() const
{
    if (m_workspace)
        if (std::optional<Record> current = listed(*m_workspace, m_chat.id()))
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
    return prepare([path] { return importPhoto(path); });
}

QCoro::Task<void> AttachmentButton::attachFile(QString path)
{
    const bool text = textOnly();
    return prepare([path, text] { return Importer::documentAsync(path, text); });
}

QCoro::Task<void> AttachmentButton::prepare(Producer producer)
{
    QPointer<AttachmentButton> self(this);
    setPreparing(true);
    const QString chat = m_chat.id();
    co_await attach(m_workspace, chat, std::move(producer));
    if (self)
        self->setPreparing(false);
}

QCoro::Task<void> AttachmentButton::attach(QPointer<Workspace> workspace, QString chat,
                                           Producer producer)
{
    try {
        const DraftFile file = co_await producer();
        // A chat deleted meanwhile quietly receives nothing; a listed one takes the file with
        // its record of now (its controller revision above all).
        if (!workspace)
            co_return;
        if (const std::optional<Record> current = listed(*workspace, chat))
            workspace->drafts().attach(file, *current);
    } catch (...) {
        if (workspace)
            workspace->alerts().report(std::current_exception());
    }
}

void AttachmentButton::setPreparing(bool preparing)
{
    if (preparing == m_preparing)
        return;
    m_preparing = preparing;
    Q_EMIT preparingChanged();
}
