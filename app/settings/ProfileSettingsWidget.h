/*
 * Declares the widget over the ProfileSettings it owns. The section builders run once, from the
 * constructor, and set the field pointers; the redraw methods then copy the settings into those
 * fields.
 */
#pragma once

#include "app/settings/ProfileSettings.h"

#include <QWidget>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SelectableText;

// The "Profile and usage" page as drawn; it refills and reloads each time it is shown.
class ProfileSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ProfileSettingsWidget(SettingsRequest context, QWidget* parent = nullptr);

    ProfileSettings& settings() const { return *m_settings; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* accountSection();
    QWidget* passwordSection();
    void redraw();
    void redrawPremium();

    ProfileSettings* m_settings;
    QWidget* m_form = nullptr;
    QLineEdit* m_name = nullptr;
    SelectableText* m_email = nullptr;
    QPushButton* m_saveName = nullptr;
    QLineEdit* m_current = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirm = nullptr;
    QCheckBox* m_signOut = nullptr;
    QPushButton* m_change = nullptr;
    QBoxLayout* m_premium = nullptr;
    // A copy of the record last drawn, which redrawPremium() compares with the current one to
    // decide whether to rebuild.
    Record m_drawnPremium;
};
