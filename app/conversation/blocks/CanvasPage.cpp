#include "app/conversation/blocks/CanvasPage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWidget>
#include <algorithm>

QString CanvasPage::head()
{
    return QStringLiteral(
        "<!doctype html><meta charset=utf-8>"
        "<meta name=viewport content='width=device-width,initial-scale=1'>"
        "<meta http-equiv='Content-Security-Policy' content=\"default-src 'none'; script-src "
        "'unsafe-inline'; style-src 'unsafe-inline'; img-src data:; font-src data:\">");
}

QString CanvasPage::page(const QString& html)
{
    return head() + html;
}

bool CanvasPage::fitsAnAddress(const QString& page)
{
    // The engine's longest address, and room for the "data:" and the type before the text,
    // which it writes percent-encoded.
    constexpr qsizetype longestAddress = 2 * 1024 * 1024;
    constexpr qsizetype typeRoom = 64;
    return page.toUtf8().toPercentEncoding().size() + typeRoom <= longestAddress;
}

QString CanvasPage::writing(const QString& page)
{
    // As a JSON string the page is a script's string literal, whatever it holds.
    const QByteArray quoted = QJsonDocument(QJsonArray{page}).toJson(QJsonDocument::Compact);
    // Opening the document drops the seal's listeners: they are set again before the page
    // is written.
    return QStringLiteral("document.open();") + sealScript() + QStringLiteral("document.write(") +
           QString::fromUtf8(quoted.mid(1, quoted.size() - 2)) +
           QStringLiteral(");document.close();");
}

int CanvasPage::height(const Record& block)
{
    const qint64 height = block.number(QStringLiteral("height")).value_or(320);
    return int(std::clamp<qint64>(height, 0, QWIDGETSIZE_MAX));
}

QString CanvasPage::sealScript()
{
    // A new frame's first, empty document gets no injected script, yet its parent can reach it
    // at once: every way to a child window seals that window before handing it over, and any
    // insertion into the document seals the frames it made before page code runs again. Run
    // again on a window it sealed (after document.open(), which drops the listeners), it keeps
    // what it fixed the first time and listens anew.
    return QStringLiteral(R"((() => {
  const names = ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel',
    'RTCSessionDescription', 'RTCIceCandidate', 'RTCRtpSender', 'RTCRtpReceiver',
    'RTCRtpTransceiver', 'RTCDtlsTransport', 'RTCIceTransport', 'RTCSctpTransport',
    'RTCCertificate', 'RTCDTMFSender', 'RTCPeerConnectionIceEvent', 'RTCDataChannelEvent',
    'RTCTrackEvent', 'RTCError', 'RTCErrorEvent', 'RTCStatsReport', 'RTCEncodedAudioFrame',
    'RTCEncodedVideoFrame', 'RTCIceCandidatePair', 'RTCPeerConnectionIceErrorEvent'];
  const apply = Reflect.apply;
  const describe = Object.getOwnPropertyDescriptor;
  const define = Object.defineProperty;
  const sealed = new WeakSet();
  const seal = (w) => {
    try {
      if (!w || sealed.has(w)) return w;
      sealed.add(w);
      for (const name of names) {
        try { delete w[name]; } catch (e) {}
        try { define(w, name, { value: undefined, writable: false, configurable: false }); } catch (e) {}
      }
      try { define(w, 'open', { value: () => null, writable: false, configurable: false }); } catch (e) {}
      const wrap = (type, key, view) => {
        const proto = w[type] && w[type].prototype;
        const original = proto && describe(proto, key);
        if (!original || !original.get) return;
        try {
          define(proto, key, { configurable: false, enumerable: original.enumerable,
            get() { return view(apply(original.get, this, [])); } });
        } catch (e) {}
      };
      const wrapMethod = (type, key) => {
        const proto = w[type] && w[type].prototype;
        const original = proto && describe(proto, key);
        if (!original || typeof original.value !== 'function') return;
        try {
          define(proto, key, { configurable: false, writable: false, enumerable: original.enumerable,
            value: function () { return sealDocument(apply(original.value, this, arguments)); } });
        } catch (e) {}
      };
      for (const type of ['HTMLIFrameElement', 'HTMLFrameElement', 'HTMLObjectElement']) {
        wrap(type, 'contentWindow', seal);
        wrap(type, 'contentDocument', sealDocument);
      }
      for (const type of ['HTMLIFrameElement', 'HTMLFrameElement', 'HTMLObjectElement', 'HTMLEmbedElement'])
        wrapMethod(type, 'getSVGDocument');
      const sealFrames = () => {
        try { for (let i = 0; i < w.length; ++i) seal(w[i]); } catch (e) {}
      };
      // Insertions by script fire these at once; the parser's own reach the observer before
      // its next script runs.
      for (const target of [w, w.document]) {
        for (const type of ['DOMNodeInserted', 'DOMNodeInsertedIntoDocument', 'load'])
          target.addEventListener(type, sealFrames, true);
      }
      new w.MutationObserver(sealFrames).observe(w.document, { childList: true, subtree: true });
      for (const key of ['write', 'writeln']) {
        const original = describe(w.Document.prototype, key);
        try {
          define(w.Document.prototype, key, { configurable: false, writable: false,
            value: function () { try { return apply(original.value, this, arguments); } finally { sealFrames(); } } });
        } catch (e) {}
      }
      sealFrames();
    } catch (e) {}
    return w;
  };
  const sealDocument = (d) => {
    try { if (d) seal(d.defaultView); } catch (e) {}
    return d;
  };
  seal(window);
})();)");
}
