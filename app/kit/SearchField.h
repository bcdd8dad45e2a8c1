#pragma once

class QLineEdit;
class QString;

// Makes `field` a field that filters what a screen shows: named for a screen reader as its
// placeholder reads, with a button that clears it, named as well.
void searchField(QLineEdit& field, const QString& name);
