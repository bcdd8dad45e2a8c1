#include "app/kit/ShowChoice.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace {

// Marks the item that stands for a value the picker does not offer.
constexpr int strayRole = Qt::UserRole + 1;

} // namespace

void showChoice(QComboBox& picker, const QString& value)
{
    const QSignalBlocker quiet(picker);
    for (int index = picker.count() - 1; index >= 0; --index)
        if (picker.itemData(index, strayRole).toBool() && picker.itemData(index) != value)
            picker.removeItem(index);
    int shown = picker.findData(value);
    if (shown < 0) {
        picker.insertItem(0, value, value);
        picker.setItemData(0, true, strayRole);
        shown = 0;
    }
    picker.setCurrentIndex(shown);
}
