#pragma once

class QWidget;

// Shows a block just added to a shown column's layout, so that it counts when the column is
// measured next. Laid out at once, the layouts above it would squeeze the blocks above the new
// one at their present heights, here and in the columns that hold this one, and repaint them,
// only for them to be laid out again when the post grows. The block is shown as a child of a
// showing parent is, at the column's foot, where it marks nothing above it for painting.
void showAddedBlock(QWidget& block);
