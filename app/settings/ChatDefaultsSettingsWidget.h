#pragma once

#include "app/settings/ChatDefaultsSettings.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class SelectableText;
class Stepper;

// The "Chat defaults" page as drawn: each control shows the account's value and writes only
// when the person uses it.
class ChatDefaultsSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ChatDefaultsSettingsWidget(SettingsRequest context, QWidget* parent = nullptr);

    ChatDefaultsSettings& settings() const { return *m_settings; }

private:
    void redraw();

    ChatDefaultsSettings* m_settings;
    QWidget* m_form = nullptr;
    QComboBox* m_mode = nullptr;
    QComboBox* m_harness = nullptr;
    QComboBox* m_model = nullptr;
    QWidget* m_thinkingRow = nullptr;
    QComboBox* m_thinking = nullptr;
    QCheckBox* m_rurur = nullptr;
    QWidget* m_helpersRow = nullptr;
    QLabel* m_helpersTitle = nullptr;
    Stepper* m_helpers = nullptr;
    QComboBox* m_visuals = nullptr;
    SelectableText* m_timeZone = nullptr;
    QPushButton* m_useZone = nullptr;
};
