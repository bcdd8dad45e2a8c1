#pragma once

#include "host/signing/Sha256Hex.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The host's Pi extension as the tests stand it in for Vudi's: it registers the one command the
// host's handshake needs, "velquarin-auth", and keeps the internal key it is given.
namespace TestExtension {

inline QString source()
{
    return QStringLiteral(R"ts(// Takes the Velquarin host's internal key and keeps it.
export default function velquarinTestExtension(pi: any) {
    let internalKey = "";
    pi.registerCommand("velquarin-auth", {
        description: "Receives the Velquarin host's internal key.",
        handler: async (args: string) => {
            internalKey = args.trim();
        },
    });
}
)ts");
}

// Vudi's answer to GET "/api/voda/device/pi-extension" for this extension.
inline QJsonObject answer()
{
    const QByteArray bytes = source().toUtf8();
    const QString digest = sha256Hex(bytes);
    const QByteArray sums = "index.ts " + digest.toUtf8() + '\n';
    const QJsonObject file{{QStringLiteral("path"), QStringLiteral("index.ts")},
                           {QStringLiteral("content"), source()},
                           {QStringLiteral("sha256"), digest}};
    return {{QStringLiteral("sha256"), sha256Hex(sums)},
            {QStringLiteral("files"), QJsonArray{file}}};
}

} // namespace TestExtension
