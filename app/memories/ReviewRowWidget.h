#pragma once

#include "client/api/Record.h"

#include <QWidget>

class MemoriesView;

// One item of "Needs your look": its question, the memory, the other memory when there is one,
// and a button per answer.
class ReviewRowWidget : public QWidget
{
    Q_OBJECT

public:
    ReviewRowWidget(MemoriesView& view, const Record& item, int index, QWidget* parent = nullptr);
};
