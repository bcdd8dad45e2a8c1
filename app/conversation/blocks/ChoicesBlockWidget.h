#pragma once

#include "app/conversation/blocks/VisualView.h"
#include "client/api/Record.h"

#include <QWidget>

// The prompt and one button per option; a press hands the option's text to `choose`.
class ChoicesBlockWidget : public QWidget
{
    Q_OBJECT

public:
    ChoicesBlockWidget(const Record& block, VisualView::Choose choose, QWidget* parent = nullptr);
};
