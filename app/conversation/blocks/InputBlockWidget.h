#pragma once

#include "app/conversation/blocks/VisualBlockState.h"
#include "client/api/Record.h"

#include <QWidget>

class QLabel;

// A toggle, a pop-up of options, or a number stepper (with a slider for the kind "slider").
// Its value is the block's own: it reports nothing, and returns to the visual's own value each time
// it comes on screen.
class InputBlockWidget : public QWidget
{
    Q_OBJECT

public:
    InputBlockWidget(const Record& block, VisualBlockState& state, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildToggle();
    void buildSelect();
    void buildNumber();
    void setNumber(double number);

    Record m_block;
    VisualBlockState& m_state;
    QLabel* m_numberLabel = nullptr;
};
