#pragma once

class QComboBox;
class QString;

// Selects the item of `picker` that carries `value` (as its data). A value that no item carries,
// such as a kind this version does not know, gets an item of its own at the top, shown as
// written, so the picker never shows one value while the screen sends another; that item goes
// again once the value is one the picker offers.
void showChoice(QComboBox& picker, const QString& value);
