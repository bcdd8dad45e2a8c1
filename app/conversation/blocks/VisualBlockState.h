#pragma once

#include <QMap>
#include <QString>

// What a block remembers while it is shown: every block has all of it, each type uses its own
// part. It stays with the block's position when the visual is drawn again, and is never stored.
struct VisualBlockState
{
    // The selected tab.
    int tab = 0;
    // Question position → chosen option position.
    QMap<int, int> answers;
    bool copied = false;
    double number = 0;
    bool on = false;
    QString option;
};
