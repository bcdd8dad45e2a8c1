#pragma once

class QWidget;

// Shows a child of a shown widget the way a widget's children are shown when it shows itself.
// A child shown on its own lays out at once every layout above it, at the sizes they have now,
// and asks the X server where the pointer is, to send enter and leave events: a round trip for
// every row that scrolls into sight and every paragraph that streams in. Shown this way it does
// neither: the layouts are laid out on their next request, and the pointer's next move enters it.
void showWithParent(QWidget& child);
