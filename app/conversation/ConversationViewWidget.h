#pragma once

#include "app/conversation/ConversationView.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class ComposerWidget;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;
class ScreenRegistry;
class SheetHost;
class TranscriptViewWidget;
class VodaControlBarWidget;
class Workspace;

// The screen of one chat in the main window's detail column. Build a new one for every chat
// so no view state carries over; it follows its chat in the workspace's list by id.
class ConversationViewWidget : public QWidget
{
    Q_OBJECT

public:
    // The chat's sheets are the screens registered for ConversationSheetRequest.
    ConversationViewWidget(Workspace& workspace, ChatSheets& sheets, QString chatId,
                           const ScreenRegistry& screens, QWidget* parent = nullptr);

    ConversationView& view() { return m_view; }
    TranscriptViewWidget* transcript() const { return m_transcript; }
    ComposerWidget* composer() const { return m_composer; }
    QMenu* actionsMenu() const { return m_menu; }

Q_SIGNALS:
    // "Chat settings": the main window shows the chat form for this chat; a record it finishes
    // with goes to Workspace::update().
    void settingsRequested(Record chat);

private:
    void redraw();
    void showLower();
    void fillMenu();
    void askChoice();
    void showPreview();
    void showWorkspaceSheets();
    SheetHost* present(const QString& screen, const QString& title, std::function<void()> closed);

    // Handed on to the chat's sheets, which belong to other areas.
    Workspace& m_workspace;
    ConversationView m_view;
    const ScreenRegistry& m_screens;
    QLabel* m_title;
    QToolButton* m_stop;
    QToolButton* m_files;
    QToolButton* m_actions;
    QMenu* m_menu;
    VodaControlBarWidget* m_vodaBar;
    QWidget* m_connection;
    QLabel* m_connectionIcon;
    // The symbol the icon shows: drawn again only when it changes, since a new pixmap lays the
    // whole screen out and repaints the icon, as every streamed frame redraws the screen.
    QString m_connectionSymbol;
    QLabel* m_connectionText;
    QLabel* m_status;
    TranscriptViewWidget* m_transcript;
    QStackedWidget* m_lower;
    QWidget* m_question = nullptr;
    QString m_questionId;
    ComposerWidget* m_composer;
    QWidget* m_notice;
    QLabel* m_reason;
    QPointer<SheetHost> m_toolsSheet;
    QPointer<SheetHost> m_transfersSheet;
};
