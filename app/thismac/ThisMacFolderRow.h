#pragma once

#include "host/store/HostState.h"

#include <QWidget>

class Pill;
class QCheckBox;
class QLabel;
class ThisMacView;
struct VodaHostFolderStatus;

// One registered folder in the "Folders" section of the "This Computer" window. It is made once per
// folder and shows each new status in place, so a person tabbing through its switches keeps
// the focus while the host reports. A switch shows the host's value only: the person's turn
// goes to the view and the switch springs back until the host reports the change.
class ThisMacFolderRow : public QWidget
{
    Q_OBJECT

public:
    ThisMacFolderRow(ThisMacView& view, const QString& id, QWidget* parent = nullptr);

    void showStatus(const VodaHostFolderStatus& row);

private:
    ThisMacView& m_view;
    HostState::Folder m_folder;
    QLabel* m_name;
    Pill* m_failed;
    QLabel* m_path;
    QCheckBox* m_appControl;
    QCheckBox* m_tavro;
    QLabel* m_error;
};
