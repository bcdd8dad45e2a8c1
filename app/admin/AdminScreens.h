#pragma once

#include "app/admin/AdminRequest.h"

class ScreenRegistry;
class Workspace;

// What the administration screens of this workspace are built from.
AdminRequest adminRequest(Workspace& workspace);

// The administration hub and its pages: the "Administration" row of the Tools sheet.
void registerAdminScreens(ScreenRegistry& screens);
