#pragma once

#include "app/kit/SectionBox.h"
#include <QPointer>

class ConsentCard;
class QBoxLayout;
class QMessageBox;

// The consent card as drawn: what would be shared, and the decisions this request allows.
class ConsentCardWidget : public SectionBox
{
    Q_OBJECT

public:
    explicit ConsentCardWidget(ConsentCard& card, QWidget* parent = nullptr);
    ~ConsentCardWidget() override;

private:
    void redraw();
    void followAsking();
    void openPermissions();

    ConsentCard& m_card;
    QBoxLayout* m_rows;
    QPointer<QMessageBox> m_question;
};
