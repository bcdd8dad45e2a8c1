#pragma once

#include <QCoreApplication>
#include <QString>
#include <optional>

class ConversationView;

// The strip above a Voda session's transcript, without its drawing: where the session runs,
// whether its computer is connected, who controls it, and the one button that takes control
// or gives it back. Keeps no state; reads the chat and the workspace on every call.
class VodaControlBar
{
    Q_DECLARE_TR_FUNCTIONS(VodaControlBar)

public:
    explicit VodaControlBar(ConversationView& screen) : m_screen(screen) {}

    // Device name " / " folder name, each only when its record is listed.
    QString title() const;
    // The session's connection word capitalised, "Unknown" when there is none.
    QString connection() const;
    QString controller() const;
    std::optional<QString> stopWarning() const;
    std::optional<QString> queue() const;

    bool showsButton() const;
    QString buttonTitle() const;
    bool buttonEnabled() const;
    // Takes control, or returns it when this application holds it. The workspace lets one
    // request run at a time, so a second quick press sends nothing.
    void press();

private:
    ConversationView& m_screen;
};
