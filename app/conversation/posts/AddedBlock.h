#pragma once

class QWidget;

// Shows a block just added to a shown column's layout, so that it counts when the column is
// measured next. Showing a child lays out at once every layout above it, each at its widget's
// present height: that squeezes the blocks above the new one, here and in the columns that
// hold this one, and repaints them, only for them to be laid out again when the post grows.
// Here those layouts are laid out when their widgets get their new size instead, and the block
// shows at the column's foot where it marks nothing above it for painting.
void showAddedBlock(QWidget& block);
