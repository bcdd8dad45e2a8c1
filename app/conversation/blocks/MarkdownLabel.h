#pragma once

#include <QString>

class QLabel;
class QWidget;

// A block's inline-markdown text, drawn as posts draw theirs, laid out to the block's width.
QLabel* markdownLabel(const QString& text, QWidget* parent);
