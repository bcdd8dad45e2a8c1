#pragma once

#include <QObject>
#include <QString>
#include <optional>

class Workspace;

// Which chat of a window shows its tools sheet and which its files and transfers. Kept by the
// window rather than by one conversation screen, so that a sheet opened for a chat shows again
// with the chat; a chat dropped from the account closes its sheets.
class ChatSheets : public QObject
{
    Q_OBJECT

public:
    explicit ChatSheets(Workspace& workspace, QObject* parent = nullptr);

    const std::optional<QString>& toolsOpen() const { return m_toolsOpen; }
    void setToolsOpen(std::optional<QString> toolsOpen);
    const std::optional<QString>& transfersOpen() const { return m_transfersOpen; }
    void setTransfersOpen(std::optional<QString> transfersOpen);
    // Closes the chat's sheets.
    void forget(const QString& chat);

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_toolsOpen;
    std::optional<QString> m_transfersOpen;
};
