/*
 * Declares a form widget that displays one RoomSettings object and keeps no copy of its values.
 * Signals from the controls go to that object, and its changes come back through redraw().
 */
#pragma once

#include "app/groups/GroupsRequest.h"

#include <QWidget>

class NavigationStack;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class RoomSettings;

// The settings form of a group chat or thread ("Chat settings" / "Thread settings"), pushed
// onto the conversation's `stack`; its threads push their conversations there too.
class RoomSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    RoomSettingsWidget(GroupsRequest request, NavigationStack* stack, QWidget* parent = nullptr);

    RoomSettings& settings() const { return *m_settings; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Runs once, from the constructor, and sets the control pointers below.
    void build(QVBoxLayout* rows);
    void redraw();
    void redrawThreads();
    void askPause();
    void askDelete();

    // Created with this widget as its parent, so it lives exactly as long as the form.
    RoomSettings* m_settings;
    // Not owned, and may be null; then titles, going back and opening threads are skipped.
    NavigationStack* m_stack;
    QWidget* m_form;
    bool m_loadStarted = false;
    QProgressBar* m_loading;
    QGroupBox* m_chat;
    QLineEdit* m_name;
    QPlainTextEdit* m_topic;
    QPushButton* m_save;
    QLabel* m_renameCaption;
    QGroupBox* m_notifications;
    QComboBox* m_level;
    QCheckBox* m_follow;
    QGroupBox* m_agent;
    QComboBox* m_mode;
    QCheckBox* m_pause;
    QLabel* m_pauseFooter;
    QGroupBox* m_threads;
    QVBoxLayout* m_threadRows;
    QGroupBox* m_delete;
    QLineEdit* m_confirm;
    QPushButton* m_deleteButton;
};
