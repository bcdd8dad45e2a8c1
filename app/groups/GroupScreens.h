#pragma once

class NavigationStack;
class QString;
class QWidget;
class ScreenRegistry;
class Workspace;

// The group chat screens: a group page of the server (project and room) opens the room's
// conversation in a page sheet, where its threads and settings are pushed.
void registerGroupScreens(ScreenRegistry& screens);

// The conversation of one room of a project, with its own navigation, for any sheet.
QWidget* groupChat(Workspace& workspace, const QString& project, const QString& room,
                   QWidget* parent);

// Pushes the conversation of one room of a project onto a sheet's own navigation.
void pushGroupChat(Workspace& workspace, const QString& project, const QString& room,
                   NavigationStack& stack);
