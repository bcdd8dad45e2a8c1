#pragma once

#include <QWidget>

class ContinuousRunView;
class QVBoxLayout;

// The "Run" page; takes the run it draws and reloads it when first shown.
class ContinuousRunViewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ContinuousRunViewWidget(ContinuousRunView* view, QWidget* parent = nullptr);

    ContinuousRunView& view() const { return *m_view; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void askFirst();

    ContinuousRunView* m_view;
    QWidget* m_page;
    QVBoxLayout* m_rows;
    bool m_loaded = false;
};
