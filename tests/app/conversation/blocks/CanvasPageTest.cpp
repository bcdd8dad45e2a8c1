/*
 * Checks the canvas block, which shows HTML from an answer in a web page of its own. The first
 * tests call the functions that build the page text and read the height; the others put real
 * widgets on screen. There, a helper waits for the first load, and the page's scripts report what
 * they found through the document title or through a script run from outside. Loopback sockets
 * stand in for the network, so that a connection or packet from a page can be counted.
 */
#include "app/conversation/blocks/CanvasPage.h"
#include "app/conversation/blocks/CanvasBlockWidget.h"
#include "app/conversation/blocks/CanvasGuard.h"
#include "app/conversation/blocks/CanvasPageWidget.h"
#include "tests/app/conversation/blocks/CanvasFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QWebEngineProfile>
#include <gtest/gtest.h>

namespace {

Record record(const QByteArray& text)
{
    // Text that is not a JSON object gives an empty record.
    return Record(QJsonDocument::fromJson(text).object());
}

// Sets no height, so such a block gets the default one.
Record canvas(const QString& html)
{
    return Record(QJsonObject{{QStringLiteral("type"), QStringLiteral("canvas")},
                              {QStringLiteral("html"), html}});
}

TEST(CanvasPageTest, HeadIsExactlyTheFixedBytes)
{
    const QByteArray head = CanvasPage::head().toUtf8();
    // The head is pinned to the byte, so any edit to the policy has to be made here as well.
    EXPECT_EQ(head.size(), 258);
    EXPECT_EQ(head,
              QByteArray("<!doctype html><meta charset=utf-8><meta name=viewport "
                         "content='width=device-width,initial-scale=1'><meta "
                         "http-equiv='Content-Security-Policy' content=\"default-src 'none'; "
                         "script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:; "
                         "font-src data:\">"));
    // The block's HTML follows directly after the head. A policy in a meta element governs only
    // what comes after it, so the head must stay first.
    EXPECT_EQ(CanvasPage::page(QStringLiteral("<p>hi")),
              CanvasPage::head() + QLatin1String("<p>hi"));
    EXPECT_EQ(CanvasPage::page({}), CanvasPage::head());
}

TEST(CanvasPageTest, APageLongerThanAnAddressIsWrittenIntoItsDocument)
{
    // The engine takes at most 2 MB of address, where "<" takes three characters.
    EXPECT_TRUE(CanvasPage::fitsAnAddress(CanvasPage::page(QStringLiteral("<p>hi"))));
    EXPECT_TRUE(CanvasPage::fitsAnAddress(CanvasPage::page(QString(2'000'000, u'x'))));
    // With the row above, this places the limit between 2,000,000 and 2,100,000 letters plus the
    // head.
    EXPECT_FALSE(CanvasPage::fitsAnAddress(CanvasPage::page(QString(2'100'000, u'x'))));
    // Far shorter as text, but each "<" is written as %3C, which makes 2,160,000 characters.
    EXPECT_FALSE(CanvasPage::fitsAnAddress(CanvasPage::page(QString(720'000, u'<'))));

    // Quotes, the line separator U+2028 and a closing script tag are what would break a carelessly
    // quoted string.
    const QString page = CanvasPage::page(QStringLiteral("<p>\"quoted\" \u2028 </script>"));
    const QString script = CanvasPage::writing(page);
    // The seal runs after the document is opened and before anything is written, so it is in place
    // ahead of the page's own scripts.
    EXPECT_TRUE(script.startsWith(QStringLiteral("document.open();") + CanvasPage::sealScript()));
    EXPECT_TRUE(script.endsWith(QStringLiteral(");document.close();")));
    // 15 is the length of "document.write(", and the closing calls are cut from the end, which
    // leaves the string literal alone.
    const QString written = script.mid(script.indexOf(QLatin1String("document.write(")) + 15)
                                .chopped(QStringLiteral(");document.close();").size());
    // Brackets turn the literal into a JSON array, which can be parsed, and its first element must
    // be the page unchanged.
    EXPECT_EQ(QJsonDocument::fromJson("[" + written.toUtf8() + "]").array().at(0), page);
}

TEST(CanvasPageTest, Height)
{
    const struct
    {
        const char* block;
        // Only whole numbers count: 250.5, a text, null and 1e300 all fall back to 320, while 1.0
        // is taken as 1. Negative heights become 0, and 2 to the 53rd is cut to the largest size a
        // Qt widget may have.
        int height;
    } rows[] = {
        {R"({})", 320},
        {R"({"height":500})", 500},
        {R"({"height":250.5})", 320},
        {R"({"height":"500"})", 320},
        {R"({"height":null})", 320},
        {R"({"height":1.0})", 1},
        {R"({"height":0})", 0},
        {R"({"height":-40})", 0},
        {R"({"height":1e300})", 320},
        {R"({"height":9007199254740992})", QWIDGETSIZE_MAX},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CanvasPage::height(record(row.block)), row.height) << row.block;
}

// A loopback listener that counts the connections made to it.
class CountingListener
{
public:
    CountingListener()
    {
        // With no port given, the system picks a free one, which port() then reports.
        m_listening = m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so all of them are taken.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++m_connections;
                socket->deleteLater();
            }
        });
    }

    // To be checked before trusting a count of zero, since a listener that failed to start would
    // count zero too.
    bool listening() const { return m_listening; }
    quint16 port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }

private:
    QTcpServer m_server;
    bool m_listening = false;
    int m_connections = 0;
};

class CanvasTest : public testing::Test
{
protected:
    // A canvas block on screen whose page has finished its first load.
    std::unique_ptr<CanvasBlockWidget> shown(const Record& block)
    {
        auto widget = std::make_unique<CanvasBlockWidget>(block);
        // Shared with the connection, because the signal can fire again after this function has
        // returned, for as long as the widget lives.
        auto loaded = std::make_shared<bool>(false);
        // Connected before control returns to the event loop, so the first load is not missed. The
        // success flag is ignored: a load that failed also ends the wait.
        QObject::connect(widget->page()->guard(), &QWebEnginePage::loadFinished,
                         [loaded](bool) { *loaded = true; });
        widget->resize(500, widget->sizeHint().height());
        widget->show();
        // A fatal assertion cannot be used in a function that returns a value, so after a timeout
        // the widget is returned all the same.
        EXPECT_TRUE(waitUntil([&] { return *loaded; }, 30'000));
        return widget;
    }
};

TEST_F(CanvasTest, TitleAndHeight)
{
    const struct
    {
        const char* block;
        bool title;
        int height;
    } rows[] = {
        {R"({"type":"canvas","title":"Orbit","html":"<p>x"})", true, 320},
        {R"({"type":"canvas","title":"","height":500})", false, 500},
        {R"({"type":"canvas","height":-3})", false, 0},
    };
    for (const auto& row : rows) {
        CanvasBlockWidget widget(record(row.block));
        // A label counts as visible only once its parents are shown.
        widget.show();
        // The label exists in every case and is merely hidden when the title is empty or missing.
        EXPECT_EQ(widget.findChild<QLabel*>(QStringLiteral("canvas-title"))->isVisible(), row.title)
            << row.block;
        EXPECT_EQ(widget.page()->height(), row.height) << row.block;
        // Equal minimum and maximum keep a layout from stretching or squeezing the page.
        EXPECT_EQ(widget.page()->minimumHeight(), row.height);
        EXPECT_EQ(widget.page()->maximumHeight(), row.height);
    }
}

TEST_F(CanvasTest, InlineScriptRunsAndDataImagesShow)
{
    // The script handles an image that is already complete as well as one still loading. An image
    // that fails also sets the title, as "drawn:0", so the test reports that instead of only
    // running out of time.
    const auto widget = shown(canvas(QStringLiteral(
        "<canvas id=c width=40 height=40></canvas><img id=i src='data:image/gif;base64,"
        "R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw=='>"
        "<script>const g = document.getElementById('c').getContext('2d');"
        "g.fillStyle = 'red'; g.fillRect(0, 0, 40, 40);"
        "const i = document.getElementById('i');"
        "const done = () => { document.title = 'drawn:' + i.naturalWidth; };"
        "if (i.complete) done(); else { i.onload = done; i.onerror = done; }</script>")));
    EXPECT_TRUE(titled(widget->page()->guard(), QStringLiteral("drawn:1")))
        << widget->page()->guard()->title().toStdString();
    // Red, green, blue and alpha of one pixel inside the filled square.
    EXPECT_EQ(evaluate(widget->page()->guard(),
                       QStringLiteral("Array.from(document.getElementById('c').getContext('2d')"
                                      ".getImageData(5, 5, 1, 1).data).join(',')")),
              QStringLiteral("255,0,0,255"));
}

TEST_F(CanvasTest, LinksFormsLocationAndWindowsChangeNothing)
{
    // The marker lives in the window of this document, so it is gone if any attempt replaces the
    // page.
    const auto widget = shown(canvas(
        QStringLiteral("<a id=a href='https://example.test/'>link</a>"
                       "<a id=b href='https://example.test/' target=_blank>new</a>"
                       "<form id=f action='https://example.test/form'><input name=q value=1></form>"
                       "<script>window.marker = 'first';</script>")));
    QWebEnginePage* page = widget->page()->guard();
    // Kept from before the attempts, so that a change of address shows up even if the marker
    // survives.
    const QUrl first = page->url();
    EXPECT_EQ(evaluate(page, QStringLiteral("window.marker")), QStringLiteral("first"));
    const QString attempts[] = {
        QStringLiteral("document.getElementById('a').click()"),
        QStringLiteral("document.getElementById('b').click()"),
        QStringLiteral("document.getElementById('f').submit()"),
        QStringLiteral("location.href = 'https://example.test/moved'"),
        QStringLiteral("String(window.open('https://example.test/popup'))"),
        QStringLiteral("String(window.open(''))"),
    };
    for (const QString& attempt : attempts) {
        page->runJavaScript(attempt);
        // A later script still finds the page it left: nothing was replaced.
        EXPECT_EQ(evaluate(page, QStringLiteral("window.marker")), QStringLiteral("first"))
            << attempt.toStdString();
        EXPECT_EQ(page->url(), first) << attempt.toStdString();
    }
    // Shows that the guard itself turned down at least one attempt, and that they did not all
    // simply come to nothing.
    EXPECT_GT(widget->page()->guard()->refused(), 0);
}

// Past the 2 MB a page given to the engine as text may take, the page still draws, sealed as
// any other: its frames have no peer connections and nothing reaches the network.
TEST_F(CanvasTest, APageOverTwoMegabytesDraws)
{
    CountingListener listener;
    ASSERT_TRUE(listener.listening());
    // The title carries four answers separated by commas: the text after the frame, the type found
    // in the frame's window, the outcome of the fetch, and the length of the document.
    const QString script =
        QStringLiteral(
            "<iframe></iframe><p id=p>end</p><script>"
            "fetch('http://127.0.0.1:%1/fetch').then(() => 'made', () => 'failed').then((tried) => "
            "{"
            "document.title = 'drawn:' + document.getElementById('p').textContent + ',' + "
            "typeof window[0].RTCPeerConnection + ',' + tried + ',' + "
            "document.documentElement.outerHTML.length; });</script>")
            .arg(listener.port());
    // The smaller page has 1,700,000 letters and 170,000 "<", about 1.87 million characters as
    // text but 2.21 million in an address. So it is too long only once encoded, while the larger
    // one is too long either way.
    for (const qsizetype padding : {qsizetype(1'700'000), qsizetype(2'500'000)}) {
        SCOPED_TRACE(padding);
        // Letters take as much room in an address as they do here; "<" and ">" three times.
        const QString html = QStringLiteral("<div>") + QString(padding, u'x') +
                             QStringLiteral("</div><!--") + QString(padding / 10, u'<') +
                             QStringLiteral("-->") + script;
        const auto widget = shown(canvas(html));
        QWebEnginePage* page = widget->page()->guard();
        ASSERT_TRUE(
            waitUntil([&] { return page->title().startsWith(QLatin1String("drawn:")); }, 60'000))
            << page->title().toStdString();
        // Skips the 6 characters of "drawn:".
        const QStringList seen = page->title().mid(6).split(u',');
        ASSERT_EQ(seen.size(), 4);
        EXPECT_EQ(seen[0], QStringLiteral("end"));
        EXPECT_EQ(seen[1], QStringLiteral("undefined"));
        EXPECT_EQ(seen[2], QStringLiteral("failed"));
        // A document longer than its padding shows that the text was not cut off.
        EXPECT_GT(seen[3].toLongLong(), padding);
        EXPECT_EQ(listener.connections(), 0);
    }
}

TEST_F(CanvasTest, TwoCanvasesShareNoStorage)
{
    // Each store is tried on its own, because access may throw in a page like this and must not
    // stop the others or the title.
    const QString store = QStringLiteral(
        "<script>try { localStorage.setItem('k', 'v'); } catch (e) {}"
        "try { sessionStorage.setItem('k', 'v'); } catch (e) {}"
        "try { document.cookie = 'k=v'; } catch (e) {} document.title = 'stored';</script>");
    // A store that throws adds "x", and a missing item joins as empty text. Only a value left by
    // the other canvas could bring a "v" into the title.
    const QString read = QStringLiteral(
        "<script>let seen = [];"
        "try { seen.push(localStorage.getItem('k')); } catch (e) { seen.push('x'); }"
        "try { seen.push(sessionStorage.getItem('k')); } catch (e) { seen.push('x'); }"
        "try { seen.push(document.cookie); } catch (e) { seen.push('x'); }"
        "document.title = 'read:' + seen.join('|');</script>");
    // The writer stays alive while the reader looks, so its storage cannot have gone merely
    // because the canvas was closed.
    const auto writer = shown(canvas(store));
    ASSERT_TRUE(titled(writer->page()->guard(), QStringLiteral("stored")));
    const auto reader = shown(canvas(read));
    ASSERT_TRUE(waitUntil(
        [&] { return reader->page()->guard()->title().startsWith(QLatin1String("read:")); },
        30'000));
    const QString seen = reader->page()->guard()->title();
    EXPECT_FALSE(seen.contains(QLatin1Char('v'))) << seen.toStdString();
    EXPECT_NE(writer->page()->guard()->profile(), reader->page()->guard()->profile());
    // An off-the-record profile keeps its data in memory and writes none to disk.
    EXPECT_TRUE(writer->page()->guard()->profile()->isOffTheRecord());
}

TEST_F(CanvasTest, ReplacedHtmlKeepsTheFirstPage)
{
    const auto widget = shown(canvas(QStringLiteral("<p id=p>first</p>")));
    // The new block differs in both HTML and height, but only the height is taken over; the loaded
    // page stays.
    widget->setBlock(
        canvas(QStringLiteral("<p id=p>second</p>")).merging({{QStringLiteral("height"), 200}}));
    EXPECT_EQ(widget->page()->height(), 200);
    EXPECT_EQ(evaluate(widget->page()->guard(),
                       QStringLiteral("document.getElementById('p').textContent")),
              QStringLiteral("first"));
}

// Each script reaches a new frame's window in its own way and names what it found there.
TEST_F(CanvasTest, ChildFramesHaveNoPeerConnections)
{
    // A missing constructor gives "undefined", one that is present "function". Apart from the load
    // handler, the scripts look at the frame right after creating it, in the same run, so removing
    // the constructor at some later moment would be too late.
    const struct
    {
        const char* way;
        const char* html;
    } rows[] = {
        {"parsed, by index",
         "<iframe></iframe><script>document.title = typeof window[0].RTCPeerConnection;</script>"},
        {"parsed, by name",
         "<iframe name=n></iframe><script>document.title = typeof n.RTCPeerConnection;</script>"},
        {"appended",
         "<script>const f = document.createElement('iframe'); document.body.appendChild(f);"
         "document.title = typeof f.contentWindow.RTCPeerConnection;</script>"},
        {"appended, by index",
         "<script>document.body.appendChild(document.createElement('iframe'));"
         "document.title = typeof window[0].RTCPeerConnection;</script>"},
        {"innerHTML", "<div id=d></div><script>d.innerHTML = '<iframe></iframe>';"
                      "document.title = typeof window[0].RTCPeerConnection;</script>"},
        {"insertAdjacentHTML",
         "<script>document.body.insertAdjacentHTML('beforeend', '<iframe></iframe>');"
         "document.title = typeof window[0].webkitRTCPeerConnection;</script>"},
        {"about:blank", "<script>const f = document.createElement('iframe'); f.src = 'about:blank';"
                        "document.body.appendChild(f);"
                        "document.title = typeof f.contentWindow.RTCPeerConnection;</script>"},
        {"srcdoc",
         "<script>const f = document.createElement('iframe'); f.srcdoc = '<p>x';"
         "document.body.appendChild(f);"
         "document.title = typeof f.contentDocument.defaultView.RTCPeerConnection;</script>"},
        {"load handler",
         "<script>const f = document.createElement('iframe');"
         "f.onload = () => { document.title = typeof window[0].RTCPeerConnection; };"
         "document.body.appendChild(f);</script>"},
        {"shadow tree",
         "<div id=h></div><script>const r = h.attachShadow({ mode: 'closed' });"
         "r.innerHTML = '<iframe></iframe>';"
         "document.title = typeof r.querySelector('iframe').contentWindow.RTCPeerConnection;"
         "</script>"},
        {"document.write", "<script>document.write('<iframe></iframe>');"
                           "document.title = typeof window[0].RTCPeerConnection;</script>"},
        {"nested",
         "<script>const f = document.createElement('iframe'); document.body.appendChild(f);"
         "const g = f.contentDocument.createElement('iframe'); "
         "f.contentDocument.body.appendChild(g);"
         "document.title = typeof f.contentWindow[0].RTCPeerConnection;</script>"},
        {"window.open", "<iframe name=n></iframe><script>"
                        "document.title = String(window.open('', 'n')) + ',' + "
                        "String(window[0].open(''));</script>"},
    };
    // A page too long for the engine's address is written into its document: sealed the same.
    for (const QString& before :
         {QStringLiteral("<p>x</p>"),
          QStringLiteral("<p>x</p><!--") + QString(720'000, u'<') + QStringLiteral("-->")}) {
        // Every way is tried on a short page and on one with 720,000 "<", since the two are loaded
        // by different paths.
        for (const auto& row : rows) {
            const auto widget = shown(canvas(before + QLatin1String(row.html)));
            // This row reports two results, opening into the existing frame "n" and opening from
            // inside the frame; both must give null.
            const QString expected = QLatin1String(row.way) == QLatin1String("window.open")
                                         ? QStringLiteral("null,null")
                                         : QStringLiteral("undefined");
            EXPECT_TRUE(titled(widget->page()->guard(), expected))
                << row.way << (before.size() > 100 ? " (long)" : "") << ": "
                << widget->page()->guard()->title().toStdString();
        }
    }
}

// Every way a page could reach out, each waiting until it has failed or given up, then the
// title says which of them the page could even try.
QString reachingOut(quint16 tcp, quint16 udp)
{
    // The first arg() fills every %1 with the TCP port and the second fills %2 with the UDP port.
    // Each attempt resolves even when it fails, so the title is set once all have ended. The title
    // lists only the three peer attempts, where "none" means the constructor was not there; the
    // rest are judged by the sockets.
    return QStringLiteral(R"(
<script src="http://127.0.0.1:%1/script.js"></script>
<img id=i src="http://127.0.0.1:%1/image.png">
<script>
const settle = (promise) => promise.then(() => 'made', () => 'failed');
const image = new Promise((resolve) => {
  const i = document.getElementById('i');
  if (i.complete) resolve(); else { i.onload = resolve; i.onerror = resolve; }
});
const socket = new Promise((resolve) => {
  try {
    const s = new WebSocket('ws://127.0.0.1:%1/socket');
    s.onerror = resolve; s.onclose = resolve; s.onopen = resolve;
  } catch (e) { resolve(); }
});
const peer = (Peer) => new Promise((resolve) => {
  if (typeof Peer !== 'function') return resolve('none');
  try {
    const p = new Peer({ iceServers: [
      { urls: 'stun:127.0.0.1:%2' },
      { urls: 'turn:127.0.0.1:%1?transport=tcp', username: 'u', credential: 'c' }] });
    p.createDataChannel('d');
    p.onicegatheringstatechange = () => {
      if (p.iceGatheringState === 'complete') resolve('made');
    };
    p.createOffer().then((offer) => p.setLocalDescription(offer)).catch(() => resolve('failed'));
  } catch (e) { resolve('threw'); }
});
const frame = document.createElement('iframe');
document.body.appendChild(frame);
const framePeer = frame.contentWindow ? frame.contentWindow.RTCPeerConnection : undefined;
Promise.all([settle(fetch('http://127.0.0.1:%1/fetch')), image, socket,
             peer(window.RTCPeerConnection), peer(window.webkitRTCPeerConnection),
             peer(framePeer)])
  .then((results) => { document.title = 'done:' + results[3] + ',' + results[4] + ',' + results[5]; });
</script>)")
        .arg(tcp)
        .arg(udp);
}

TEST_F(CanvasTest, ReachesNothingOnTheNetwork)
{
    CountingListener listener;
    ASSERT_TRUE(listener.listening());
    // STUN goes over UDP, which the TCP listener would not notice.
    QUdpSocket datagrams;
    ASSERT_TRUE(datagrams.bind(QHostAddress::LocalHost));
    int packets = 0;
    QObject::connect(&datagrams, &QUdpSocket::readyRead, [&] {
        // The signal is not repeated while datagrams are left unread, so all are read each time.
        while (datagrams.hasPendingDatagrams()) {
            datagrams.receiveDatagram();
            ++packets;
        }
    });
    const QString html = reachingOut(listener.port(), datagrams.localPort());

    const auto widget = shown(canvas(html));
    QWebEnginePage* page = widget->page()->guard();
    // The counts below mean something only after every attempt has ended, which is what this title
    // announces.
    ASSERT_TRUE(waitUntil([&] { return page->title().startsWith(QLatin1String("done:")); }, 60'000))
        << page->title().toStdString();
    EXPECT_EQ(page->title(), QStringLiteral("done:none,none,none"));
    EXPECT_EQ(listener.connections(), 0);
    EXPECT_EQ(packets, 0);

    // The same page without the seal does reach the listener, so the listener would have seen
    // a leak.
    QWebEngineProfile open;
    // Declared after the profile and so destroyed before it, as Qt requires of a page and its
    // profile.
    QWebEnginePage control(&open);
    // The base address gives the page the listener's own origin.
    control.setHtml(html, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(listener.port())));
    // The count was still zero above, so one connection is enough here.
    EXPECT_TRUE(waitUntil([&] { return listener.connections() > 0; }, 30'000));
}

} // namespace
