/*
 * Sets up a conversation widget over a generated chat and times the work done on it, frame by
 * frame. Screen fills a workspace, shows the widget and opens an assistant message, so text sent
 * afterwards through piFrame streams into an answer that has already begun. A benchmark hands each
 * frame's work to FrameTimes::time and then reads the samples through percentile.
 */
#pragma once

#include "LargeAccount.h"
#include "app/conversation/ChatSheets.h"
#include "app/conversation/ConversationViewWidget.h"
#include "app/conversation/TranscriptViewWidget.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/WindowPainting.h"
#include "app/workspace/Workspace.h"
#include "client/api/Origin.h"
#include "client/api/VudiAPI.h"
#include "client/stores/Preferences.h"
#include "tests/app/PartWrites.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

// The open conversation screen the transcript benchmarks drive, and how they time its frames.
namespace TranscriptScreen {

// Settings that live only as long as the benchmark.
class NoPreferences : public Preferences
{
public:
    // Writes report success but keep nothing, so a read after setValue still gives an invalid
    // QVariant.
    QVariant value(const QString&) const override { return {}; }
    bool setValue(const QString&, const QVariant&) override { return true; }
    bool remove(const QString&) override { return true; }
};

inline void ensureApplication()
{
    // One process may build several screens; those after the first use the application already
    // there.
    if (QCoreApplication::instance())
        return;
    // Qt picks its platform while QApplication is constructed, so this has to be set before then.
    // A platform named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the application paints.
    paintWithoutSharedMemory();
    // QApplication holds on to argc and argv for its whole life, so they must outlive this call.
    static int argc = 1;
    static char name[] = "transcript-bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    settlePainting();
}

// The chatId must stay the id of the chat that Screen selects.
inline QJsonObject piFrame(const QJsonObject& event)
{
    return {{QStringLiteral("type"), QStringLiteral("pi")},
            {QStringLiteral("chatId"), QStringLiteral("c1")},
            {QStringLiteral("event"), event}};
}

// An open chat of `posts` posts with a streaming answer at its end, on a screen of 900 by 700.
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
        const QJsonArray messages = LargeAccount::history(posts);
        Transcript transcript;
        transcript.page(Record(QJsonObject{{QStringLiteral("messages"), messages}}), false, true);
        PartWrites::setTimeline(*workspace, transcript);
        widget = std::make_unique<ConversationViewWidget>(*workspace, *sheets, QStringLiteral("c1"),
                                                          screens);
        widget->resize(900, 700);
        // Showing the widget and draining events here keeps the first layout and painting out of
        // the measured frames.
        widget->show();
        QCoreApplication::processEvents();
        workspace->openChat().receive(Record(
            piFrame(QJsonObject{{QStringLiteral("type"), QStringLiteral("message_start")},
                                {QStringLiteral("message"),
                                 QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
                                             {QStringLiteral("timestamp"), posts + 1}}}})));
        widget->transcript()->flush();
        QCoreApplication::processEvents();
    }

    // The widget was built on the sheets and the workspace, and the sheets on the workspace, so
    // the users go before what they use.
    ~Screen()
    {
        widget.reset();
        sheets.reset();
        workspace.reset();
    }

    // Declared ahead of the workspace and widget built with them, so they are destroyed later.
    NoPreferences preferences;
    ScreenRegistry screens;
    std::shared_ptr<VudiAPI> api;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<ChatSheets> sheets;
    std::unique_ptr<ConversationViewWidget> widget;
};

// Each frame's time on the clock and on this thread's processor: on a loaded machine the
// second shows the work done apart from the waits for a processor.
struct FrameTimes
{
    std::vector<double> wallMicros;
    std::vector<double> cpuMicros;

    // Runs the frame once, on the calling thread, and adds one sample to both lists, so equal
    // indexes describe the same frame. Work left queued when the frame returns is not counted.
    template <typename Frame> void time(Frame&& frame)
    {
        const auto cpuNow = [] {
            timespec now{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
            // Microseconds: 2 s and 500,000 ns give 2,000,500.
            return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
        };
        const double cpuStart = cpuNow();
        const auto start = std::chrono::steady_clock::now();
        frame();
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        wallMicros.push_back(took.count());
        cpuMicros.push_back(cpuNow() - cpuStart);
    }
};

// Takes the samples by value, so sorting leaves the caller's list in frame order.
inline double percentile(std::vector<double> values, double share)
{
    // Without this, size() - 1 would wrap around on an empty list.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The index is cut to a whole number: 1,000 samples at 0.5 give index 500. A share of 1 would
    // give 1,000 and is held to 999.
    return values.at(std::min(values.size() - 1, size_t(share * double(values.size()))));
}

} // namespace TranscriptScreen
