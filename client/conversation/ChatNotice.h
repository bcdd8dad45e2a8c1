#pragma once

#include <QString>
#include <optional>

class Record;

// The notice of a chat that is not on screen and now wants attention. Its raw value is the
// text the notice bar and local notifications show.
class ChatNotice
{
public:
    enum Case
    {
        complete,
        waiting,
        failed
    };

    constexpr ChatNotice(Case value) : m_case(value) {}

    // Only the exact texts of the three notices.
    static std::optional<ChatNotice> fromRawValue(const QString& text);
    // The notice that a chat's new record raises, if any. `from` is absent for a chat without
    // an earlier record; `quiet` comes from the update event.
    static std::optional<ChatNotice> transition(const std::optional<Record>& from, const Record& to,
                                                const std::optional<QString>& selected, bool quiet);

    Case value() const { return m_case; }
    QString rawValue() const;

    friend bool operator==(ChatNotice, ChatNotice) = default;

private:
    Case m_case;
};

size_t qHash(ChatNotice notice, size_t seed = 0);
