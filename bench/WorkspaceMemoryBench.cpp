// Resident memory with a large account open: the signed-in window showing 1,000 chats in its
// sidebar and a 10,000-post chat, drawn on the platform the benchmark runs on (offscreen unless
// QT_QPA_PLATFORM says otherwise). The process before the window was built (Qt, the screens'
// code and the benchmark itself) is reported beside it.

#include "LargeAccount.h"
#include "ResidentMemory.h"
#include "TranscriptScreen.h"
#include "app/window/ClientViewWidget.h"
#include "app/window/WindowScreens.h"
#include "client/stores/NetworkPath.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

using namespace TranscriptScreen;

// A network that never changes, so the window stays as built.
class StillNetwork : public NetworkPath
{
public:
    void start() override {}
};

QList<Record> chats(int count)
{
    QList<Record> result;
    for (const QJsonValue& chat : LargeAccount::chats(count))
        result.append(Record(chat.toObject()));
    return result;
}

void drawn()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void residentWithALargeAccount(benchmark::State& state)
{
    ensureApplication();
    drawn();
    const double before = residentMb();
    double filled = 0;
    double after = 0;
    for (auto _ : state) {
        NoPreferences preferences;
        ScreenRegistry screens;
        registerWindowScreens(screens);
        auto api = std::make_shared<VudiAPI>(Origin(QStringLiteral("https://127.0.0.1:1")),
                                             QStringLiteral("cookie"));
        Workspace workspace(api, Record(QJsonObject{{QStringLiteral("id"), QStringLiteral("u1")}}),
                            Controller::application(QStringLiteral("client-1")), preferences);
        PartWrites::setChats(workspace, chats(int(state.range(0))));
        workspace.openChat().select(LargeAccount::chatId(1));
        QJsonArray messages = LargeAccount::history(int(state.range(1)));
        Transcript transcript;
        transcript.page(Record(QJsonObject{{QStringLiteral("messages"), messages}}), false, true);
        messages = {};
        PartWrites::setTimeline(workspace, std::move(transcript));
        filled = residentMb();
        ClientViewWidget window(workspace, ClientViewWidget::Root{},
                                std::make_unique<StillNetwork>(), screens);
        window.resize(1040, 730);
        window.show();
        drawn();
        const auto* conversation = window.findChild<ConversationViewWidget*>();
        if (!conversation || !conversation->isVisible()) {
            state.SkipWithError("the chat is not on the screen");
            return;
        }
        after = residentMb();
    }
    state.counters["rss_mb"] = after;
    state.counters["before_mb"] = before;
    // What the account's data holds, then what drawing it adds.
    state.counters["data_mb"] = filled - before;
    state.counters["window_mb"] = after - filled;
}

} // namespace

// Args: chats in the sidebar, posts in the open chat.
BENCHMARK(residentWithALargeAccount)
    ->Args({1'000, 10'000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
