#pragma once

#include "client/api/Record.h"

#include <QWidget>

// A numbered list: each entry's number, bold title, text and small meta line.
class StepsBlockWidget : public QWidget
{
    Q_OBJECT

public:
    explicit StepsBlockWidget(const Record& block, QWidget* parent = nullptr);
};
