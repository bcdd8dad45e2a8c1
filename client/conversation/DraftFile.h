#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <optional>

// One file chosen for sending or uploading, held whole in memory. Photos (image true) are JPEG
// and travel inside a prompt body; other files are uploaded and then named by the server.
class DraftFile
{
public:
    DraftFile(QString name, QByteArray data, bool image)
        : m_id(QUuid::createUuid()), m_name(std::move(name)), m_data(std::move(data)),
          m_image(image)
    {}

    const QUuid& id() const { return m_id; }
    const QString& name() const { return m_name; }
    const QByteArray& data() const { return m_data; }
    bool image() const { return m_image; }

    // The stored name the server gave the file once it was uploaded to the chat.
    const std::optional<QString>& uploadedName() const { return m_uploadedName; }
    void setUploadedName(QString name) { m_uploadedName = std::move(name); }

    friend bool operator==(const DraftFile&, const DraftFile&) = default;

private:
    QUuid m_id;
    QString m_name;
    QByteArray m_data;
    bool m_image;
    std::optional<QString> m_uploadedName;
};
