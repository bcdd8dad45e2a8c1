#pragma once

class QLayout;
class QWidget;

// Shows a block just added to a shown column's layout, so that it counts when the column is
// measured next. Showing a child lays its parent out at once, at the parent's present height,
// which squeezes the blocks above it and repaints them, only for them to be laid out again
// when the parent grows: here the column is laid out when it gets its new size instead, and
// the block shows at the column's foot where it marks nothing above it for painting.
void showAddedBlock(QWidget& block, QLayout& column);
