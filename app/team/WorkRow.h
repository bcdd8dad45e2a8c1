#pragma once

#include "app/tasks/LinkRow.h"

class Record;

// One task as a row that leads to it: its title over its state.
class WorkRow : public LinkRow
{
    Q_OBJECT

public:
    explicit WorkRow(const Record& task, QWidget* parent = nullptr);
};
