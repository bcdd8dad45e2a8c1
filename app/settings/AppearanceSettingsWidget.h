#pragma once

#include "app/settings/AppearanceSettings.h"

#include <QWidget>

class Problem;
class QButtonGroup;

// The "Appearance" page as drawn: the "Theme" choices as a column of radio buttons, and under
// them why a choice could not be kept.
class AppearanceSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    AppearanceSettingsWidget(Preferences& preferences, std::function<void()> apply,
                             QWidget* parent = nullptr);

    AppearanceSettings& settings() const { return *m_settings; }

private:
    void redraw();

    AppearanceSettings* m_settings;
    QButtonGroup* m_themes;
    Problem* m_problem;
};
