#pragma once

#include <QAccessibleWidget>

class QAbstractButton;

// What assistive tools are told of the kit's buttons that are not what Qt takes them for. A
// checkable button reads as a check box and a button without text of its own is named after
// the section it is in; these read as what the eye sees:
// - a row: a button named by its first line and described by the others;
// - a disclosure: a button that opens and closes what is under it, expanded or collapsed;
// - a choice: one of a row of segments of which one is chosen, a radio button;
// - a panel: one of a row of segments that shows its own panel, a page tab.
class ButtonAccessible : public QAccessibleWidget
{
public:
    enum class Kind
    {
        row,
        disclosure,
        choice,
        panel,
    };

    ButtonAccessible(QAbstractButton* button, Kind kind);

    // Makes `button` answer through this, from what it shows whenever it is asked.
    static void expose(QAbstractButton& button, Kind kind);

    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;

private:
    const QAbstractButton& button() const;
    QStringList lines() const;

    Kind m_kind;
};
