#pragma once

#include "app/conversation/blocks/RoundedFill.h"
#include "client/api/Record.h"

// A box tinted by the callout's tone: its bold title, then its text.
class CalloutBlockWidget : public RoundedFill
{
    Q_OBJECT

public:
    explicit CalloutBlockWidget(const Record& block, QWidget* parent = nullptr);
};
