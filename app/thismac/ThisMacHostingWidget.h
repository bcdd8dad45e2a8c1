#pragma once

#include <QWidget>

class QVBoxLayout;
class ThisMacView;
struct VodaHostFolderStatus;
struct VodaHostSessionStatus;

// The hosting face of the "This Computer" window: the sections "This Computer", "Folders" and
// "Active work", drawn from the controller's state and the host's status. Switches show the host's
// values only; the person's turn goes to the view and the switch springs back until the host
// reports the change.
class ThisMacHostingWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ThisMacHostingWidget(ThisMacView& view, QWidget* parent = nullptr);

    // Draws the sections again from what the controller holds now.
    void refresh();

private:
    void device(QVBoxLayout& layout);
    void folders(QVBoxLayout& layout);
    void folder(QVBoxLayout& section, const VodaHostFolderStatus& row);
    void work(QVBoxLayout& layout);
    void session(QVBoxLayout& section, const VodaHostSessionStatus& row);

    ThisMacView& m_view;
    QWidget* m_content = nullptr;
};
