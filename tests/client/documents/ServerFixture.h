#pragma once

#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeVudi.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

// A fake Vudi server and a signed-in client of it.
class ServerFixture : public testing::Test
{
protected:
    std::unique_ptr<VudiAPI> client()
    {
        SessionConfiguration configuration;
        configuration.tls = server.clientTls();
        return std::make_unique<VudiAPI>(Origin(server.originText()), QStringLiteral("s3cr3t"),
                                         configuration);
    }

    // The error the task ended with; none when it succeeded.
    template <typename T> static std::optional<VudiError> errorOf(QCoro::Task<T> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const VudiError& error) {
            return error;
        }
        return std::nullopt;
    }

    // The refusal sentence, or "" when the task succeeded.
    template <typename T> static QString sentence(QCoro::Task<T> task)
    {
        const std::optional<VudiError> error = errorOf(std::move(task));
        return error ? error->message() : QString();
    }

    static FakeReply bytes(QByteArray body)
    {
        FakeReply reply;
        reply.body = std::move(body);
        return reply;
    }

    FakeVudi server;
    std::unique_ptr<VudiAPI> api = client();
};
