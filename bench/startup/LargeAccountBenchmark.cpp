// Memory of the application as a person meets it with a large account: signed in from a saved
// sign-in to the tests' fake Vudi server (TLS on 127.0.0.1) with 1,000 chats, launched with the
// link of the chat that holds 10,000 posts and its "Open conversation" pressed, up to the first
// post of that chat drawn on an X display; beside the smallest Qt form program at its form,
// started in the same run.
// The saved sign-in lives in a Secret Service (the keyring daemon) on the benchmark's own bus.
// The application trusts the server's test authority the way it trusts any other: it alone sees
// a certificate folder holding that authority in place of the system's, bound over it in a mount
// namespace of its own.

#include "ProgramStart.h"
#include "StartFailure.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int serverTimeoutMs = 60'000;
// Signing in, loading 1,000 chats and laying out a 10,000-post chat on a loaded machine.
constexpr int drawTimeoutMs = 180'000;

// A keyring daemon serving the Secret Service on the desktop's bus, unlocked, with a home of
// its own.
class SecretService
{
public:
    explicit SecretService(const Desktop& desktop) : m_home(temporaryFolder("large-account-keys"))
    {
        std::filesystem::create_directory(m_home + "/run");
        std::filesystem::permissions(m_home + "/run", std::filesystem::perms::owner_all);
        m_daemon = spawn(
            {"/usr/bin/gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
            {"DBUS_SESSION_BUS_ADDRESS=" + desktop.bus(), "HOME=" + m_home,
             "XDG_DATA_HOME=" + m_home + "/data", "XDG_RUNTIME_DIR=" + m_home + "/run"});
        // The password of the keyring it makes, read to the end of its input.
        const std::string password = "velquarin";
        const bool written =
            write(m_daemon.input, password.data(), password.size()) == ssize_t(password.size());
        close(m_daemon.input);
        m_daemon.input = -1;
        if (!written) {
            stop();
            throw std::runtime_error("the keyring daemon did not take its password");
        }
    }

    ~SecretService() { stop(); }

    SecretService(const SecretService&) = delete;
    SecretService& operator=(const SecretService&) = delete;

private:
    void stop()
    {
        ::kill(m_daemon.pid, SIGTERM);
        close(m_daemon.output);
        waitpid(m_daemon.pid, nullptr, 0);
        std::filesystem::remove_all(m_home);
    }

    std::string m_home;
    Child m_daemon;
};

// The fake server with the large account, its sign-in saved in the Secret Service.
class AccountServer
{
public:
    explicit AccountServer(const Desktop& desktop)
        : m_folder(temporaryFolder("large-account-server")), m_authorities(m_folder + "/certs"),
          m_log(m_folder + "/requests")
    {
        std::filesystem::create_directory(m_authorities);
        m_server =
            spawn({LARGE_ACCOUNT_SERVER, m_authorities, m_log},
                  {"DBUS_SESSION_BUS_ADDRESS=" + desktop.bus(), "QT_QPA_PLATFORM=offscreen"});
        const std::string ready = readLine(m_server.output, serverTimeoutMs);
        const std::string prefix = "ready ";
        if (ready.rfind(prefix, 0) != 0) {
            finish(m_server, true);
            std::filesystem::remove_all(m_folder);
            throw std::runtime_error(
                "the fake server did not start (is gnome-keyring-daemon installed?)");
        }
        m_link = ready.substr(prefix.size());
    }

    ~AccountServer()
    {
        finish(m_server, false);
        std::filesystem::remove_all(m_folder);
    }

    AccountServer(const AccountServer&) = delete;
    AccountServer& operator=(const AccountServer&) = delete;

    // The link of the long chat.
    const std::string& link() const { return m_link; }
    const std::string& authorities() const { return m_authorities; }

    // How far the application got, for an error: whether it signed in and asked for the chat.
    std::string progress() const
    {
        bool signedIn = false;
        bool askedForChat = false;
        const std::string chat = m_link.substr(m_link.rfind('/') + 1);
        std::ifstream log(m_log);
        std::string line;
        while (std::getline(log, line)) {
            signedIn = signedIn || line == "GET /api/auth/me";
            askedForChat = askedForChat || line == "GET /api/chats/" + chat;
        }
        if (!signedIn)
            return "it never checked its saved sign-in with the server";
        if (!askedForChat)
            return "it checked its sign-in but never asked for the long chat";
        return "it asked for the long chat";
    }

private:
    std::string m_folder;
    std::string m_authorities;
    std::string m_log;
    Child m_server;
    std::string m_link;
};

// The application in a mount namespace of its own where the system's certificate folder holds
// the server's test authority; unprivileged, in a user namespace as well.
std::vector<std::string> applicationCommand(const AccountServer& server)
{
    std::vector<std::string> command{"/usr/bin/unshare", "--mount", "--propagation", "private"};
    if (geteuid() != 0)
        command.push_back("--map-root-user");
    for (const std::string& part : {std::string("/bin/sh"), std::string("-c"),
                                    std::string(R"(mount --bind "$0" /etc/ssl/certs && exec "$@")"),
                                    server.authorities(), measuredApplication(), server.link()})
        command.push_back(part);
    return command;
}

void StartSignedInWithALargeChat(benchmark::State& state)
{
    std::unique_ptr<Desktop> desktop;
    std::unique_ptr<SecretService> secrets;
    std::unique_ptr<AccountServer> server;
    try {
        desktop = std::make_unique<Desktop>();
        secrets = std::make_unique<SecretService>(*desktop);
        server = std::make_unique<AccountServer>(*desktop);
    } catch (const std::exception& error) {
        failStart(state, error.what());
        return;
    }
    // The link opens a sheet whose button opens the chat; a post's role line is drawn once the
    // chat's history is on the screen.
    const auto startApplication = [&] {
        try {
            return startOnce(applicationCommand(*server), *desktop, "post-role", drawTimeoutMs,
                             {"VELQUARIN_PAINT_PROBE_PRESS=link-open"});
        } catch (const std::exception& error) {
            throw std::runtime_error(
                std::string("the application drew no post of the long chat (") + error.what() +
                "); " + server->progress());
        }
    };
    const auto startReference = [&] {
        return startOnce(std::vector<std::string>{SMALLEST_FORM}, *desktop, "sign-in");
    };
    std::vector<double> ms, rss, anonymous, pss, referenceRss, referencePss, ratio;
    Start last;
    try {
        // Unmeasured: fills the page cache for both programs.
        startApplication();
        startReference();
        for (auto _ : state) {
            last = startApplication();
            const Start reference = startReference();
            state.SetIterationTime(last.ms / 1000.0);
            ms.push_back(last.ms);
            rss.push_back(last.residentMb);
            anonymous.push_back(last.anonymousMb);
            pss.push_back(last.proportionalMb);
            referenceRss.push_back(reference.residentMb);
            referencePss.push_back(reference.proportionalMb);
            ratio.push_back(last.residentMb / reference.residentMb);
        }
    } catch (const std::exception& error) {
        failStart(state, error.what());
        return;
    }
    state.counters["drawn_ms"] = median(ms);
    state.counters["rss_mb"] = median(rss);
    state.counters["anon_mb"] = median(anonymous);
    state.counters["pss_mb"] = median(pss);
    state.counters["ref_rss_mb"] = median(referenceRss);
    state.counters["ref_pss_mb"] = median(referencePss);
    state.counters["rss_ratio"] = median(ratio);
    state.counters["libraries"] = last.libraries;
}

} // namespace

// Each iteration starts both programs in turn; the figures are medians over the iterations.
BENCHMARK(StartSignedInWithALargeChat)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
