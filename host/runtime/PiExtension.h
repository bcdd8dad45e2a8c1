#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

class QRegularExpression;

// The host's Pi extension as Vudi supplies it: a few ".ts" files stored under the host home in
// "extension"/<bundle digest>, with a "SHA256SUMS" file whose own SHA-256 is that digest. A
// folder is used only while every file it lists still hashes to its line, so a changed byte or
// a planted link makes the next install write the folder again.
class PiExtension
{
public:
    // A bare file name of lower-case letters, digits and hyphens ending in ".ts".
    static const QRegularExpression& name();

    // Checks Vudi's answer whole before writing anything, stores it (or keeps the folder that
    // already verifies) and returns the installed "index.ts". Installs in this process run one at
    // a time. Throws HostError "bad_response", "checksum_mismatch" or "install_failed", and
    // std::system_error for file-system failures; no staging folder outlives a call.
    static QString install(const QJsonObject& answer, const QString& home);

    // The folder's "index.ts" when the folder is a real folder named `bundle` and verifies
    // against its SHA256SUMS, whose digest must be `bundle`; else nothing. Never throws.
    static std::optional<QString> cached(const QString& folder, const QString& bundle);
};
