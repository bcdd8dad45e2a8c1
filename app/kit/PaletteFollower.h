#pragma once

#include <functional>

class QWidget;

// Calls `apply` now, and again whenever the palette of `widget` changes (the appearance switched,
// the widget put into another window), for colours no palette role carries: a document's
// formats, a style sheet's fill. Lives as long as `widget`.
void followPalette(QWidget& widget, std::function<void()> apply);
