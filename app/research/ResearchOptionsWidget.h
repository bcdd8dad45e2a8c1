#pragma once

#include "app/research/ResearchOptions.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Model and hours" as drawn. Each time it comes into view it takes its values from
// `connection`.
class ResearchOptionsWidget : public QWidget
{
    Q_OBJECT

public:
    ResearchOptionsWidget(const ChatList& chatList, std::function<QString()> timeZone,
                          ResearchOptions::Save save, std::function<Record()> connection,
                          QWidget* parent = nullptr);

    ResearchOptions& options() const { return *m_options; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();

    ResearchOptions* m_options;
    std::function<Record()> m_connection;
    QComboBox* m_harness;
    QComboBox* m_model;
    QLabel* m_runs;
    QPushButton* m_fewer;
    QPushButton* m_more;
    QLineEdit* m_start;
    QLineEdit* m_end;
    QLineEdit* m_zone;
};
