#pragma once

#include "host/HostError.h"
#include "host/runtime/PiRuntime.h"
#include "host/session/SessionHost.h"
#include "tests/support/ManualClock.h"

#include <QJsonObject>
#include <QList>
#include <QTemporaryDir>
#include <stdexcept>

// The Voda host as a session sees it: frames sent to Vudi are kept in order, grant checks
// answer what the test sets, the home is a fresh temporary folder, time is manual.
class FakeSessionHost final : public SessionHost
{
public:
    void send(const QJsonObject& frame) override { frames.append(frame); }
    bool replicates() const override { return replication; }
    void refuse(const std::optional<QString>& ref, const QString& code,
                const QString& message) override
    {
        frames.append(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("error")},
            {QStringLiteral("voda"), code},
            {QStringLiteral("message"), message},
            {QStringLiteral("ref"), ref.value_or(QStringLiteral("command"))},
        });
    }
    std::optional<HostError> allowed(const QString& folderId, bool tavro) const override
    {
        askedFolder = folderId;
        askedTavro.append(tavro);
        return refusal;
    }
    void publish() override { ++published; }
    QString home() const override { return homePath; }
    Clock& clock() override { return manualClock; }
    void enterKeys(Session&, const QString&, const QString&) override {}
    void unregister(Session&) override {}
    std::optional<quint16> gatewayPort() const override { return std::nullopt; }
    VudiLink& link() override { throw std::logic_error("no link in session tests"); }
    QCoro::Task<PiRuntime> runtime() override
    {
        throw std::logic_error("no runtime in session tests");
    }
    QCoro::Task<QString> extensionPath() override
    {
        throw std::logic_error("no extension in session tests");
    }

    // Frames of one type, in the order they were sent.
    QList<QJsonObject> sent(const QString& type) const
    {
        QList<QJsonObject> result;
        for (const QJsonObject& frame : frames)
            if (frame.value(QStringLiteral("type")).toString() == type)
                result.append(frame);
        return result;
    }

    QTemporaryDir root;
    QString homePath = root.path() + QStringLiteral("/home");
    bool replication = true;
    std::optional<HostError> refusal;
    mutable QString askedFolder;
    // The lead-agent flag of every grant check, in order.
    mutable QList<bool> askedTavro;
    int published = 0;
    QList<QJsonObject> frames;
    ManualClock manualClock;
};
