#pragma once

#include <QString>

class ProseText;
class QWidget;

// A block's inline-markdown text, drawn as posts draw theirs, laid out to the block's width.
ProseText* markdownLabel(const QString& text, QWidget* parent);
