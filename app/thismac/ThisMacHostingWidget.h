#pragma once

#include <QHash>
#include <QWidget>

class Pill;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ThisMacFolderRow;
class ThisMacView;

// The hosting face of the "This Computer" window: the sections "This Computer", "Folders" and
// "Active work", drawn from the controller's state and the host's status. Each status is shown in
// place, so the control the person is on keeps the keyboard focus. Switches show the host's
// values only; the person's turn goes to the view and the switch springs back until the host
// reports the change.
class ThisMacHostingWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ThisMacHostingWidget(ThisMacView& view, QWidget* parent = nullptr);

    // Shows what the controller holds now.
    void refresh();

private:
    void device(QVBoxLayout& layout);
    void folders(QVBoxLayout& layout);
    void work(QVBoxLayout& layout);
    void refreshFolders();
    void refreshSessions();

    ThisMacView& m_view;
    QLabel* m_account = nullptr;
    QLabel* m_device = nullptr;
    QLabel* m_server = nullptr;
    Pill* m_connection = nullptr;
    QLabel* m_lastErrorName = nullptr;
    QLabel* m_lastError = nullptr;
    QCheckBox* m_startAtLogin = nullptr;
    QLabel* m_noFolders = nullptr;
    QVBoxLayout* m_folderRows = nullptr;
    // By folder id.
    QHash<QString, ThisMacFolderRow*> m_folders;
    QLabel* m_noSessions = nullptr;
    QWidget* m_sessions = nullptr;
    QVBoxLayout* m_sessionLines = nullptr;
    QPushButton* m_stopAll = nullptr;
};
