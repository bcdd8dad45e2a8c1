#include "app/conversation/ChatSheets.h"
#include "app/conversation/ConversationViewWidget.h"
#include "app/conversation/TranscriptList.h"
#include "app/conversation/TranscriptViewWidget.h"
#include "app/kit/ScreenRegistry.h"
#include "app/workspace/Workspace.h"
#include "client/api/Origin.h"
#include "client/api/VudiAPI.h"
#include "client/stores/Preferences.h"
#include "tests/app/PartWrites.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollBar>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

namespace {

// Settings that live only as long as the benchmark.
class NoPreferences : public Preferences
{
public:
    QVariant value(const QString&) const override { return {}; }
    void setValue(const QString&, const QVariant&) override {}
    void remove(const QString&) override {}
};

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "transcript-bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

QJsonObject historyEntry(int i)
{
    const bool mine = i % 2;
    return {{QStringLiteral("entryId"), QStringLiteral("e%1").arg(i)},
            {QStringLiteral("message"),
             QJsonObject{{QStringLiteral("role"),
                          mine ? QStringLiteral("user") : QStringLiteral("assistant")},
                         {QStringLiteral("content"),
                          QStringLiteral("Entry %1. ").arg(i).repeated(mine ? 4 : 30)},
                         {QStringLiteral("timestamp"), i}}}};
}

QJsonObject piFrame(const QJsonObject& event)
{
    return {{QStringLiteral("type"), QStringLiteral("pi")},
            {QStringLiteral("chatId"), QStringLiteral("c1")},
            {QStringLiteral("event"), event}};
}

// An open chat of 10,000 posts with a streaming answer at its end, on a screen of 900 by 700.
struct Screen
{
    explicit Screen(int posts)
    {
        ensureApplication();
        api = std::make_shared<VudiAPI>(Origin(QStringLiteral("https://vudi.example")),
                                        QStringLiteral("cookie"));
        workspace = std::make_unique<Workspace>(
            api, Record(QJsonObject{{QStringLiteral("id"), QStringLiteral("u1")}}),
            Controller::application(QStringLiteral("client-1")), preferences);
        const QJsonObject chat{{QStringLiteral("id"), QStringLiteral("c1")},
                               {QStringLiteral("title"), QStringLiteral("Long chat")}};
        sheets = std::make_unique<ChatSheets>(*workspace);
        PartWrites::setChats(*workspace, {Record(chat)});
        workspace->openChat().select(QStringLiteral("c1"));
        QJsonArray messages;
        for (int i = 1; i <= posts; ++i)
            messages.append(historyEntry(i));
        Transcript transcript;
        transcript.page(Record(QJsonObject{{QStringLiteral("messages"), messages}}), false, true);
        PartWrites::setTimeline(*workspace, transcript);
        widget = std::make_unique<ConversationViewWidget>(*workspace, *sheets, QStringLiteral("c1"),
                                                          screens);
        widget->resize(900, 700);
        widget->show();
        QCoreApplication::processEvents();
        workspace->openChat().receive(Record(
            piFrame(QJsonObject{{QStringLiteral("type"), QStringLiteral("message_start")},
                                {QStringLiteral("message"),
                                 QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
                                             {QStringLiteral("timestamp"), posts + 1}}}})));
        widget->transcript()->flush();
    }

    ~Screen()
    {
        widget.reset();
        sheets.reset();
        workspace.reset();
    }

    NoPreferences preferences;
    ScreenRegistry screens;
    std::shared_ptr<VudiAPI> api;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<ChatSheets> sheets;
    std::unique_ptr<ConversationViewWidget> widget;
};

// Per-frame times of `frames` streamed words on `screen`: the frame applied to the transcript,
// the list kept at its end, and the changed part of the window painted.
std::vector<double> streamWords(Screen& screen, int frames)
{
    const Record delta(
        piFrame(QJsonObject{{QStringLiteral("type"), QStringLiteral("message_update")},
                            {QStringLiteral("assistantMessageEvent"),
                             QJsonObject{{QStringLiteral("type"), QStringLiteral("text_delta")},
                                         {QStringLiteral("contentIndex"), 0},
                                         {QStringLiteral("delta"), QStringLiteral("word ")}}}}));
    std::vector<double> micros;
    micros.reserve(size_t(frames));
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        screen.workspace->openChat().receive(delta);
        screen.widget->transcript()->flush();
        QCoreApplication::processEvents();
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        micros.push_back(took.count());
    }
    return micros;
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, size_t(share * double(values.size()))));
}

// One streamed word of the answer in a long chat, painting included, beside the same frames
// in a chat of 100 posts.
void applyLiveFrame(benchmark::State& state)
{
    Screen screen(int(state.range(0)));
    std::vector<double> micros;
    for (auto _ : state) {
        const std::vector<double> one = streamWords(screen, 1);
        micros.push_back(one.front());
    }
    Screen reference(100);
    const std::vector<double> small =
        streamWords(reference, int(std::min<size_t>(micros.size(), 2'000)));
    state.counters["p50_us"] = percentile(micros, 0.5);
    state.counters["p99_us"] = percentile(micros, 0.99);
    state.counters["ref100_p99_us"] = percentile(small, 0.99);
    state.counters["p99_ratio"] = percentile(micros, 0.99) / std::max(1.0, percentile(small, 0.99));
}

// Scrolling a page: the rows that come into view are built and laid out.
void layOutVisibleRows(benchmark::State& state)
{
    Screen screen(int(state.range(0)));
    TranscriptList* list = screen.widget->transcript()->list();
    QScrollBar* bar = list->verticalScrollBar();
    int page = 0;
    for (auto _ : state) {
        page = (page + 1) % 50;
        bar->setValue(bar->maximum() - page * bar->pageStep());
    }
    benchmark::DoNotOptimize(list->builtCount());
}

} // namespace

BENCHMARK(applyLiveFrame)->Arg(10'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(layOutVisibleRows)->Arg(10'000)->Unit(benchmark::kMicrosecond);
