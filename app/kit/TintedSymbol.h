#pragma once

#include "app/kit/WrappedIcon.h"

#include <QPointer>

class QPalette;
class QWidget;

// A symbolic icon of the desktop's theme drawn in the text colour of the palette it is drawn
// with, as text is: that of `drawnIn` when given, else that of the widget it is painted on, else
// the application's (the style draws a button's icon without saying whose it is). A selected
// item's symbol takes the selection's text colour. An icon the theme gave in full colour is
// drawn as it is.
class TintedSymbol : public WrappedIcon
{
public:
    explicit TintedSymbol(QIcon themeIcon, const QWidget* drawnIn = nullptr);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QString key() const override;
    QIconEngine* clone() const override;

private:
    // `size` counts device pixels.
    QPixmap drawn(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale,
                  const QPalette& palette) const;
    QPalette paletteOf(const QPainter* painter) const;

    // Whether a widget was given; `m_drawnIn` is null once that widget is gone.
    bool m_pinned;
    QPointer<const QWidget> m_drawnIn;
};
