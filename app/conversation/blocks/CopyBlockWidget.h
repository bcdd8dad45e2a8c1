#pragma once

#include "app/conversation/blocks/VisualBlockState.h"
#include "client/api/Record.h"

#include <QWidget>

class QPushButton;

// Monospaced text and a button that puts it on the clipboard, then reads "Copied" for as long
// as the block is shown.
class CopyBlockWidget : public QWidget
{
    Q_OBJECT

public:
    CopyBlockWidget(const Record& block, VisualBlockState& state, QWidget* parent = nullptr);

    QPushButton* button() const { return m_button; }

private:
    void copy();
    void showLabel();

    Record m_block;
    VisualBlockState& m_state;
    QPushButton* m_button;
};
