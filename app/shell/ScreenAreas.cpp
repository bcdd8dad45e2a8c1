#include "app/shell/ScreenAreas.h"

#include "app/computers/ComputerScreens.h"
#include "app/keys/KeyScreens.h"
#include "app/window/WindowScreens.h"

void registerScreenAreas(ScreenRegistry& screens)
{
    registerWindowScreens(screens);
    registerKeyScreens(screens);
    registerComputerScreens(screens);
}
