#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// A wrapping label that shows a record's text exactly as it stands, markup included.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent);
