#pragma once

class QWidget;

// Shows a block just added to a shown column's layout, so that it counts when the column is
// measured next. A child shown on its own lays out at once every layout above it, each at its
// widget's present height: that squeezes the blocks above the new one, here and in the columns
// that hold this one, and repaints them, only for them to be laid out again when the post grows.
// It also asks the X server where the pointer is, to send enter and leave events: a round trip
// for every paragraph that streams in. The block is shown as a child is when its parent shows,
// which does neither: the layouts are laid out when their widgets get their new size, and the
// pointer's next move enters the block. It shows at the column's foot, where it marks nothing
// above it for painting.
void showAddedBlock(QWidget& block);
