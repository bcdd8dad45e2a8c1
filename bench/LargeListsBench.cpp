// Opening the long lists of a large account and scrolling through them, as a person does: the
// inbox with 1,000 items, a board with 1,000 work items, a folder of "My files" with 10,000
// files, the administration's 5,000 people and a group chat of 10,000 messages, sent whole or,
// as a live room whose server pages, a page at a time with a new message at every read of the
// newest page. Each screen
// is opened on its own against the large-account fake server (its own process, TLS on
// 127.0.0.1), and timed from the moment its last answer arrived to the end of the event-loop
// pass that painted its first row; then the whole list is scrolled half a page a frame, each
// frame painted; the resident memory the screen added is read after the scroll. Beside each,
// in the same run, the same screen opened on the server's reference account, whose lists are
// 20 long. The paged group chat is first loaded page by page with "Earlier messages", and its
// newest page is read again every few frames of the scroll, as its poll would while someone reads.

#include "LargeLists.h"
#include "Median.h"
#include "ResidentMemory.h"
#include "app/groups/GroupConversation.h"
#include "app/groups/GroupConversationWidget.h"
#include "app/kit/ScreenRegistry.h"
#include "app/shell/ScreenAreas.h"
#include "app/web/PageSheetWidget.h"
#include "app/window/SheetRequest.h"
#include "app/window/ToolsRequest.h"
#include "app/window/ToolsRow.h"
#include "bench/TranscriptScreen.h"
#include "client/api/SessionConfiguration.h"
#include "client/documents/ServerPage.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDeadlineTimer>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>
#include <stdexcept>

namespace {

using TranscriptScreen::NoPreferences;

constexpr double frameBudgetMs = 16;
// Frames of the scroll between two reads of a paged group chat's newest page.
constexpr int framesPerRefresh = 50;
// Long enough for the slowest list to open at all on a loaded machine.
constexpr int waitMs = 600'000;

double clockMs()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The fake server with the large account's lists, or with the reference's short ones, in a
// process of its own: its memory and its work stay out of what is measured here.
class ListServer
{
public:
    explicit ListServer(bool shortLists)
    {
        if (!m_folder.isValid())
            throw std::runtime_error("no temporary folder for the fake server");
        const QString authorities = m_folder.filePath(QStringLiteral("certs"));
        QDir().mkpath(authorities);
        QStringList arguments{QStringLiteral("--no-sign-in")};
        if (shortLists)
            arguments.append(QStringLiteral("--short-lists"));
        arguments.append({authorities, m_folder.filePath(QStringLiteral("requests"))});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(LARGE_ACCOUNT_SERVER), arguments);
        const QByteArray prefix = "ready velquarin-code://127.0.0.1:";
        QByteArray line;
        const QDeadlineTimer deadline(waitMs);
        while (!line.endsWith('\n') && !deadline.hasExpired() &&
               m_process.state() != QProcess::NotRunning) {
            if (m_process.waitForReadyRead(100))
                line += m_process.readLine();
        }
        if (!line.startsWith(prefix))
            throw std::runtime_error("the fake server did not start");
        const QByteArray port = line.mid(prefix.size()).split('/').value(0);
        m_origin = QStringLiteral("https://127.0.0.1:") + QString::fromLatin1(port);
        m_authority = QSslCertificate::fromPath(authorities + QStringLiteral("/*"), QSsl::Pem,
                                                QSslCertificate::PatternSyntax::Wildcard);
    }

    ~ListServer()
    {
        // It serves until its input closes.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5'000))
            m_process.kill();
    }

    const QString& origin() const { return m_origin; }
    const QList<QSslCertificate>& authority() const { return m_authority; }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    QString m_origin;
    QList<QSslCertificate> m_authority;
};

QList<Record> records(const QJsonArray& array)
{
    QList<Record> all;
    for (const QJsonValue& value : array)
        all.append(Record(value.toObject()));
    return all;
}

// The signed-in account of one server: its workspace with the large account's 1,000 chats and
// its project, and the screens of every area.
struct Account
{
    explicit Account(bool shortLists) : server(shortLists)
    {
        TranscriptScreen::ensureApplication();
        SessionConfiguration configuration;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(server.authority());
        configuration.tls = tls;
        api = std::make_shared<VudiAPI>(Origin(server.origin()), QStringLiteral("cookie"),
                                        configuration);
        workspace = std::make_unique<Workspace>(api, Record(LargeLists::account()),
                                                Controller::application(QStringLiteral("client-1")),
                                                preferences);
        PartWrites::setChats(*workspace, records(LargeAccount::chats(1'000)));
        PartWrites::setProjects(*workspace, {Record(LargeLists::project())});
        registerScreenAreas(screens, [] {});
        QObject::connect(api->findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished,
                         [this] { lastAnswerMs = clockMs(); });
    }

    ListServer server;
    NoPreferences preferences;
    ScreenRegistry screens;
    std::shared_ptr<VudiAPI> api;
    std::unique_ptr<Workspace> workspace;
    double lastAnswerMs = 0;
};

Account& account(bool shortLists)
{
    static std::unique_ptr<Account> large;
    static std::unique_ptr<Account> reference;
    std::unique_ptr<Account>& kept = shortLists ? reference : large;
    if (!kept)
        kept = std::make_unique<Account>(shortLists);
    return *kept;
}

// One of the screens, as a person reaches it.
struct ListScreen
{
    // Builds the screen as the window presents it.
    std::function<QWidget*(Account&)> open;
    // The button pressed once it is there to reach the list, or none.
    QString press;
    // The start of the objectName of every row of the list.
    QString row;
    // A group chat whose server pages: loaded whole before the scroll, and read again during it.
    bool paged = false;
};

QWidget* pageSheet(Account& account, const ServerPage& page)
{
    return new PageSheetWidget(*account.workspace, account.screens, page,
                               [](std::optional<Record>) {});
}

// The screens measured, by name.
const std::vector<std::pair<const char*, ListScreen>>& listScreens()
{
    static const std::vector<std::pair<const char*, ListScreen>> table{
        {"inbox",
         {[](Account& account) { return pageSheet(account, ServerPage(ServerPage::Kind::Inbox)); },
          {},
          QStringLiteral("inbox-a")}},
        {"board",
         {[](Account& account) {
              return pageSheet(account,
                               ServerPage(ServerPage::Kind::Board, LargeLists::projectId()));
          },
          {},
          QStringLiteral("work-")}},
        {"files",
         {[](Account& account) {
              return account.screens.make(QStringLiteral("library"),
                                          SheetRequest{*account.workspace,
                                                       account.screens,
                                                       Sheet(QStringLiteral("library")),
                                                       [](std::optional<Record>) {},
                                                       {},
                                                       {},
                                                       {}},
                                          nullptr);
          },
          QStringLiteral("folder-") + LargeLists::folderId(), QStringLiteral("export-")}},
        {"people",
         {[](Account& account) -> QWidget* {
              const ToolsRow* row = account.screens.find<ToolsRow>(QStringLiteral("admin"));
              if (!row || !row->screen)
                  return nullptr;
              return row->screen(ToolsRequest{*account.workspace, account.screens, {}, {}},
                                 nullptr);
          },
          QStringLiteral("admin-Users"), QStringLiteral("admin-user-")}},
        {"group_chat",
         {[](Account& account) {
              return pageSheet(account,
                               ServerPage::group(LargeLists::projectId(), LargeLists::roomId()));
          },
          {},
          QStringLiteral("message-")}},
        {"group_chat_paged",
         {[](Account& account) {
              return pageSheet(
                  account, ServerPage::group(LargeLists::projectId(), LargeLists::pagedRoomId()));
          },
          {},
          QStringLiteral("message-"),
          true}},
    };
    return table;
}

// Notes the first paint of a row of the list.
class RowPainted : public QObject
{
public:
    explicit RowPainted(QString prefix) : m_prefix(std::move(prefix))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~RowPainted() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool seen = false;

    bool isRow(const QObject* object) const
    {
        return object->isWidgetType() && object->objectName().startsWith(m_prefix);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && isRow(watched))
            seen = true;
        return false;
    }

private:
    QString m_prefix;
};

// The scroll area that moves the rows: the innermost around a row that has somewhere to go.
QScrollBar* scrollingRows(const QWidget& window, const RowPainted& rows)
{
    for (QWidget* row : window.findChildren<QWidget*>()) {
        if (!rows.isRow(row) || !row->isVisible())
            continue;
        for (QWidget* up = row; up; up = up->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(up);
                area && area->verticalScrollBar()->maximum() > 0)
                return area->verticalScrollBar();
        return nullptr;
    }
    return nullptr;
}

template <typename Until> bool runUntil(Until until)
{
    const QDeadlineTimer deadline(waitMs);
    while (!until()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Presses "Earlier messages" until the whole history is there, each time once the page before
// has come.
GroupConversation& loadEveryPage(QWidget& window)
{
    auto* screen = window.findChild<GroupConversationWidget*>();
    if (!screen)
        throw std::runtime_error("no group chat was opened");
    GroupConversation& conversation = screen->conversation();
    while (conversation.feed().hasBefore()) {
        const qsizetype loaded = conversation.feed().messages().size();
        QPushButton* earlier = nullptr;
        if (!runUntil([&] {
                earlier = window.findChild<QPushButton*>(QStringLiteral("group-earlier"));
                return earlier && earlier->isVisible();
            }))
            throw std::runtime_error("\"Earlier messages\" never showed");
        earlier->click();
        if (!runUntil([&] { return conversation.feed().messages().size() > loaded; }))
            throw std::runtime_error("the earlier messages never came");
    }
    return conversation;
}

struct Opening
{
    double firstRowsMs = 0;
    std::vector<double> frameMs;
    double addedMb = 0;
};

// Opens the screen in a window of a sheet's size, waits for its first row, scrolls the list
// from the end it opened at to the other, and closes it again.
Opening openAndScroll(Account& account, const ListScreen& screen)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    malloc_trim(0);
    const double before = residentMb();
    Opening opening;
    {
        RowPainted painted(screen.row);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        QWidget* content = screen.open(account);
        if (!content)
            throw std::runtime_error("the screen is not registered");
        column->addWidget(content);
        window.resize(700, 760);
        window.show();
        if (!screen.press.isEmpty()) {
            QAbstractButton* button = nullptr;
            if (!runUntil([&] {
                    button = window.findChild<QAbstractButton*>(screen.press);
                    return button && button->isVisible();
                }))
                throw std::runtime_error("the way to the list never showed");
            button->click();
        }
        if (!runUntil([&] { return painted.seen; }))
            throw std::runtime_error("no row of the list was drawn");
        opening.firstRowsMs = clockMs() - account.lastAnswerMs;
        // A list that opens at its end moves there on the loop's next turns.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        GroupConversation* live = screen.paged ? &loadEveryPage(window) : nullptr;
        // A short list may fit; a long one scrolls.
        const QPointer<QScrollBar> bar = scrollingRows(window, painted);
        const bool down = bar && bar->value() < bar->maximum();
        while (bar && (down ? bar->value() < bar->maximum() : bar->value() > bar->minimum())) {
            if (live && opening.frameMs.size() % framesPerRefresh == 0)
                live->reload();
            const int step = std::max(1, bar->pageStep() / 2);
            const double start = clockMs();
            bar->setValue(bar->value() + (down ? step : -step));
            QCoreApplication::processEvents();
            // As the event loop does on each pass: what was let go during the frame goes.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            opening.frameMs.push_back(clockMs() - start);
        }
        opening.addedMb = residentMb() - before;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return opening;
}

double over(const std::vector<double>& frames)
{
    return double(std::count_if(frames.begin(), frames.end(),
                                [](double took) { return took > frameBudgetMs; }));
}

double slowest(const std::vector<double>& frames)
{
    return frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
}

void openLargeList(benchmark::State& state, const ListScreen& screen)
{
    std::vector<double> first, added, frames, referenceFirst, referenceAdded, referenceFrames;
    try {
        Account& large = account(false);
        Account& reference = account(true);
        // Unmeasured: the screen's code and the TLS sessions warm up.
        openAndScroll(reference, screen);
        for (auto _ : state) {
            const Opening opened = openAndScroll(large, screen);
            const Opening short_ = openAndScroll(reference, screen);
            first.push_back(opened.firstRowsMs);
            added.push_back(opened.addedMb);
            frames.insert(frames.end(), opened.frameMs.begin(), opened.frameMs.end());
            referenceFirst.push_back(short_.firstRowsMs);
            referenceAdded.push_back(short_.addedMb);
            referenceFrames.insert(referenceFrames.end(), short_.frameMs.begin(),
                                   short_.frameMs.end());
            state.SetIterationTime(opened.firstRowsMs / 1000);
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    state.counters["first_rows_ms"] = median(first);
    state.counters["frames"] = double(frames.size());
    state.counters["over_16ms"] = over(frames);
    state.counters["p99_frame_ms"] = TranscriptScreen::percentile(frames, 0.99);
    state.counters["max_frame_ms"] = slowest(frames);
    state.counters["rss_added_mb"] = *std::max_element(added.begin(), added.end());
    state.counters["ref_first_rows_ms"] = median(referenceFirst);
    state.counters["ref_max_frame_ms"] = slowest(referenceFrames);
    state.counters["ref_rss_added_mb"] =
        *std::max_element(referenceAdded.begin(), referenceAdded.end());
}

const bool registered = [] {
    for (const auto& [name, screen] : listScreens())
        benchmark::RegisterBenchmark((std::string("openLargeList/") + name).c_str(), openLargeList,
                                     screen)
            ->Iterations(3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
