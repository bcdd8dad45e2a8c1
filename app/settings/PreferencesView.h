#pragma once

#include "app/settings/ModelChoices.h"
#include "app/settings/SettingsRequest.h"

#include <QJsonObject>
#include <QObject>
#include <optional>
#include <qcorotask.h>

// The "Account settings" sheet of the account menu: the display name and time zone, the
// starting choices of new chats and a password change, edited on a copy and sent together by
// Save with only what differs from the account. Its failed save is also reported to the
// workspace (a 401 signs out there).
class PreferencesView : public QObject
{
    Q_OBJECT
    // The sheet cannot be dismissed while a save runs.
    Q_PROPERTY(bool busy READ saving NOTIFY changed)

public:
    explicit PreferencesView(SettingsRequest context, QObject* parent = nullptr);

    const SettingsRequest& context() const { return m_context; }

    // Fills the account fields from the account, as each time the sheet is shown; the password
    // fields, the sign-out switch and the problem stay.
    void fill();

    const QString& name() const { return m_name; }
    void setName(const QString& name);
    const QString& mode() const { return m_mode; }
    void setMode(const QString& mode);
    const QString& harness() const { return m_harness; }
    void setHarness(const QString& harness);
    const QString& model() const { return m_model; }
    // Keeps the reasoning level when the new model offers it, else takes its first level.
    void setModel(const QString& model);
    const QString& thinking() const { return m_thinking; }
    void setThinking(const QString& thinking);
    const QString& timeZone() const { return m_timeZone; }
    void useDeviceTimeZone();
    const QString& visuals() const { return m_visuals; }
    void setVisuals(const QString& visuals);
    bool rurur() const { return m_rurur; }
    void setRurur(bool rurur);
    int helpers() const { return m_helpers; }
    void setHelpers(int helpers);
    const QString& current() const { return m_current; }
    void setCurrent(const QString& current);
    const QString& password() const { return m_password; }
    void setPassword(const QString& password);
    bool signOut() const { return m_signOut; }
    void setSignOut(bool signOut);

    bool saving() const { return m_saving; }
    const std::optional<QString>& problem() const { return m_problem; }

    QStringList levels() const;
    QList<ModelChoices::Choice> modelChoices() const;
    bool canSave() const;
    // What Save sends: only the keys that differ from `account`.
    QJsonObject changes(const Record& account) const;

    // Sends the changes, or closes at once when there are none.
    QCoro::Task<void> save();

Q_SIGNALS:
    void changed();
    // The sheet is done: nothing to save, or saved.
    void finished();

private:
    void correctThinking();
    void setSaving(bool saving);
    QCoro::Task<void> send(QJsonObject changes);

    SettingsRequest m_context;
    QString m_name;
    QString m_mode = QStringLiteral("chat");
    QString m_harness = QStringLiteral("pi");
    QString m_model;
    QString m_thinking;
    QString m_timeZone;
    QString m_visuals = QStringLiteral("auto");
    bool m_rurur = false;
    int m_helpers = 1;
    QString m_current;
    QString m_password;
    bool m_signOut = true;
    bool m_saving = false;
    std::optional<QString> m_problem;
};
