#pragma once

#include "app/share/ApplicationFront.h"
#include "app/sharing/HandoffRequest.h"

class ScreenRegistry;
class SharedItems;
class Workspace;

// The one place the routes' parts are taken from the workspace.
HandoffRequest handoffRequest(Workspace& workspace);

// Hangs the routes of shared items and notification taps on every signed-in main window, and
// puts the background alert switch on the notification settings. `front` tells the background
// alert check whether the application is in front.
// Nothing is registered unless `shared` is the application's own receiver.
void registerSharingScreens(ScreenRegistry& screens, SharedItems& shared,
                            ApplicationFront front = ApplicationFront());
