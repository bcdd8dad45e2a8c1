#include "app/shell/ScreenAreas.h"

#include "app/window/WindowScreens.h"

void registerScreenAreas(ScreenRegistry& screens)
{
    registerWindowScreens(screens);
}
