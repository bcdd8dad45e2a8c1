#pragma once

#include "client/api/VudiError.h"
#include "client/async/Wakeup.h"
#include "host/HostError.h"
#include "host/runtime/PiRuntime.h"
#include "host/session/SessionHost.h"
#include "tests/support/ManualClock.h"

#include <QJsonObject>
#include <QList>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>
#include <utility>

// The Voda host as a session sees it: frames sent to Vudi are kept in order, grant checks
// answer what the test sets, the home is a fresh temporary folder, time is manual; the agent's
// runtime, extension and folder sync answer as the test says, and entered keys are kept.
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
    void enterKeys(Session&, const QString& modelKey, const QString& internalKey) override
    {
        enteredKeys.append({modelKey, internalKey});
    }
    void unregister(Session&) override { ++unregistered; }
    std::optional<quint16> gatewayPort() const override { return port; }
    VudiLink& link() override { throw std::logic_error("no link in session tests"); }
    QCoro::Task<PiRuntime> runtime() override
    {
        ++runtimeCalls;
        if (const std::shared_ptr<Wakeup> gate = runtimeGate)
            co_await gate->wait();
        if (runtimeFailure)
            throw HostError(*runtimeFailure);
        if (!piRuntime)
            throw std::logic_error("no runtime in session tests");
        co_return PiRuntime(*piRuntime);
    }
    QCoro::Task<QString> extensionPath() override
    {
        if (extensionFailure)
            throw VudiError(*extensionFailure);
        co_return QString(extension);
    }
    QCoro::Task<void> syncFolders() override
    {
        if (syncFailure)
            throw HostError(*syncFailure);
        co_return;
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

    // What the agent's start finds: the runtime (none: a failure), and the failures of its
    // steps. A runtime gate holds the installation until the test fires it.
    std::optional<PiRuntime> piRuntime;
    std::optional<HostError> runtimeFailure;
    std::shared_ptr<Wakeup> runtimeGate;
    int runtimeCalls = 0;
    QString extension = QStringLiteral("/extension/index.ts");
    std::optional<VudiError> extensionFailure;
    std::optional<HostError> syncFailure;
    std::optional<quint16> port = 47'321;
    // The key pairs entered, in order, and how often the session's keys were dropped.
    QList<std::pair<QString, QString>> enteredKeys;
    int unregistered = 0;
};
