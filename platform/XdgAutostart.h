#pragma once

#include "platform/LoginItem.h"

#include <QString>

// Start at login as the freedesktop autostart specification has it: the file
// "autostart/com.velquarin.voda.desktop" in the person's configuration folder. It counts as on
// while it exists and does not say Hidden=true; turning it on writes it anew, turning it off
// removes it.
class XdgAutostart final : public LoginItem
{
public:
    // `configHome` empty: XDG_CONFIG_HOME, else ~/.config. `program` empty: this executable.
    explicit XdgAutostart(QString configHome = {}, QString program = {});

    QString file() const;

    bool enabled() const override;
    void setEnabled(bool on) override;

    // The entry that starts `program`, its path quoted as desktop entries want it.
    static QByteArray entry(const QString& program);

private:
    QString m_configHome;
    QString m_program;
};
