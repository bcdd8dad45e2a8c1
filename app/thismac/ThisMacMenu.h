#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class ThisMac;

// The tray menu of this computer's hosting, without the tray: its status lines, whether "Stop
// all work" may act, the icon's symbol, and the two requests it passes on ("Open This Computer…",
// "Quit Velquarin Voda").
class ThisMacMenu : public QObject
{
    Q_OBJECT

public:
    explicit ThisMacMenu(ThisMac& mac, QObject* parent = nullptr);

    QStringList lines() const;
    bool canStopAll() const;
    // Asks the running host to stop every session's work; nothing when none runs.
    void stopAll();
    // The symbol of the tray icon.
    QString icon() const;

    void open() { Q_EMIT openThisMac(); }
    void quit() { Q_EMIT quitRequested(); }

Q_SIGNALS:
    void changed();
    void openThisMac();
    void quitRequested();

private:
    ThisMac& m_mac;
};
