#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// A label that shows a record's text exactly as it stands, markup included, wrapped to the
// block's width (a word longer than a line anywhere), so that no record widens its post.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent);
