#pragma once

#include "app/settings/PreferencesView.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class SelectableText;
class Stepper;

// The "Account settings" sheet as drawn: the form, Cancel and Save. It closes its sheet when
// the save is done and holds the sheet open while it runs.
class PreferencesViewWidget : public QWidget
{
    Q_OBJECT

public:
    // `switches` go below the in-app alert switch.
    explicit PreferencesViewWidget(SettingsRequest context, QList<QWidget*> switches = {},
                                   QWidget* parent = nullptr);

    PreferencesView& view() const { return *m_view; }

private:
    QWidget* accountSection();
    QWidget* draftsSection();
    QWidget* activitySection(const QList<QWidget*>& switches);
    QWidget* chatsSection();
    QWidget* passwordSection();
    void redraw();

    PreferencesView* m_view;
    QLineEdit* m_name = nullptr;
    SelectableText* m_timeZone = nullptr;
    QCheckBox* m_drafts = nullptr;
    QCheckBox* m_alerts = nullptr;
    QComboBox* m_mode = nullptr;
    QComboBox* m_harness = nullptr;
    QComboBox* m_model = nullptr;
    QWidget* m_thinkingRow = nullptr;
    QComboBox* m_thinking = nullptr;
    QComboBox* m_visuals = nullptr;
    QCheckBox* m_rurur = nullptr;
    QWidget* m_helpersRow = nullptr;
    QLabel* m_helpersTitle = nullptr;
    Stepper* m_helpers = nullptr;
    QLineEdit* m_current = nullptr;
    QLineEdit* m_password = nullptr;
    QWidget* m_signOutRows = nullptr;
    QCheckBox* m_signOut = nullptr;
    QLabel* m_problem = nullptr;
    QWidget* m_form = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};
