/*
 * Recolours a symbolic theme icon with the text colour of a palette, and passes other icons
 * through unchanged. paint() and scaledPixmap() both ask paletteOf() for the palette and leave the
 * work to drawn(), which keeps its finished pixmaps in the application-wide QPixmapCache.
 */
#include "app/kit/TintedSymbol.h"

#include "app/kit/Tone.h"

#include <QApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QWidget>

namespace {

// The theme's own recolourable icons; an icon found under another name (a theme without the
// symbolic one) keeps its colours.
bool symbolic(const QIcon& icon)
{
    return icon.name().endsWith(QLatin1String("-symbolic"));
}

} // namespace

TintedSymbol::TintedSymbol(QIcon themeIcon, const QWidget* drawnIn)
    : WrappedIcon(std::move(themeIcon)), m_pinned(drawnIn != nullptr), m_drawnIn(drawnIn)
{}

QPalette TintedSymbol::paletteOf(const QPainter* painter) const
{
    if (m_pinned)
        return m_drawnIn ? m_drawnIn->palette() : QApplication::palette();
    // The device may be a pixmap or another surface that is no widget; the cast then gives null
    // and the application's palette is used.
    if (painter)
        if (const auto* widget = dynamic_cast<const QWidget*>(painter->device()))
            return widget->palette();
    return QApplication::palette();
}

QPixmap TintedSymbol::drawn(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale,
                            const QPalette& palette) const
{
    // Back to logical pixels, which QIcon::pixmap() expects along with the ratio: 48 device pixels
    // at a scale of 1.5 are 32.
    const QSize shown = size / scale;
    if (!symbolic(wrapped()))
        return wrapped().pixmap(shown, scale, mode, state);
    const QColor color = toneColor(Tone::primary, palette,
                                   mode == QIcon::Selected ? Ground::selected : Ground::plain);
    // Holds all that the tinted result depends on. The mode is left out because it acts through
    // the colour alone, and a switched palette gives another colour and so another entry.
    const QString key = QStringLiteral("velquarin-symbol-%1-%2x%3-%4-%5-%6")
                            .arg(wrapped().cacheKey())
                            .arg(size.width())
                            .arg(size.height())
                            .arg(scale)
                            .arg(color.rgba())
                            .arg(int(state));
    QPixmap tinted;
    if (QPixmapCache::find(key, &tinted))
        return tinted;
    // The theme's own shape; its colour is replaced, its edges' softness kept.
    tinted = wrapped().pixmap(shown, scale, QIcon::Normal, state);
    QPainter painter(&tinted);
    // SourceIn keeps the alpha already in the pixmap and takes the colour from the fill: a
    // half-transparent edge pixel becomes the text colour at half strength.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), tinted.size()), color);
    painter.end();
    QPixmapCache::insert(key, tinted);
    return tinted;
}

void TintedSymbol::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    const qreal scale = painter->device()->devicePixelRatio();
    const QPixmap shown = drawn(rect.size() * scale, mode, state, scale, paletteOf(painter));
    painter->drawPixmap(rect, shown);
}

// No painter is at hand here, so an icon without a widget of its own takes the application's
// palette.
QPixmap TintedSymbol::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                                   qreal scale)
{
    return drawn(size, mode, state, scale, paletteOf(nullptr));
}

QString TintedSymbol::key() const
{
    return QStringLiteral("TintedSymbol");
}

QIconEngine* TintedSymbol::clone() const
{
    auto* copy = new TintedSymbol(wrapped(), m_drawnIn);
    // Once the widget is gone the constructor receives null and would leave the copy unpinned;
    // copying the flag keeps it on the application's palette, as the source is.
    copy->m_pinned = m_pinned;
    return copy;
}
