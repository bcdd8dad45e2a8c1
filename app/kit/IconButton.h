#pragma once

class QPushButton;
class QString;

// A borderless button that shows only its symbol, named `name` for a screen reader and for the
// pointer's tooltip alike.
QPushButton* iconButton(const QString& objectName, const QString& symbolName, const QString& name);
