#pragma once

#include <QLatin1String>
#include <array>

// The local host's fixed texts: what it tells Vudi about itself and what the person reads
// before accepting remote work or turning a folder's grant on. Constants, so that they are
// ready before any other static needs them.
namespace VelquarinHostInfo {

// The host's version number and the kind of host, sent with the device sign-in and the hello.
inline constexpr QLatin1String version("0.1.0 linux-host");

// Shown one paragraph below the other before a sign-in of this computer is accepted.
inline constexpr std::array<QLatin1String, 5> disclosure = {
    QLatin1String("Chats, tool output, diffs and any file content you or your apps open travel "
                  "through your Velquarin server and are stored with your chats."),
    QLatin1String("Your repositories are not uploaded."),
    QLatin1String("With memory on, recalled memories and instructions are written into this "
                  "computer's session files."),
    QLatin1String("Remote work runs with the full permissions of your account on this computer: "
                  "whoever can use the Velquarin account can read, change and run anything you "
                  "can."),
    QLatin1String("If you did not start this sign-in, or the account is not yours, do not "
                  "accept."),
};

// The message of "Turn on App control?".
inline constexpr QLatin1String appControlConsent(
    "App control lets your Velquarin apps (web, Android, iPhone, Mac) start Pi in this folder, "
    "run its commands and read its files.");

// The message of "Turn on Tavro delegation?".
inline constexpr QLatin1String tavroConsent(
    "Tavro delegation lets Tavro start and continue work in this folder without asking you "
    "first. It needs App control.");

} // namespace VelquarinHostInfo
