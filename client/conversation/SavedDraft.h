#pragma once

#include <QString>
#include <optional>

// One draft as the drafts snapshot stores it: text and delivery bookkeeping, never files.
struct SavedDraft
{
    QString text;
    QString key;
    std::optional<qint64> revision;
    bool followUp = false;
    std::optional<QString> attempt;
    std::optional<QString> held;
    std::optional<QString> unresolved;
    std::optional<bool> conflict;

    friend bool operator==(const SavedDraft&, const SavedDraft&) = default;
};
