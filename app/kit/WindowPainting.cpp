#include "app/kit/WindowPainting.h"

#include <QtGlobal>

namespace {

constexpr char choice[] = "QT_XCB_NO_MITSHM";
bool chosenHere = false;

} // namespace

void paintWithoutSharedMemory()
{
    if (qEnvironmentVariableIsSet(choice))
        return;
    qputenv(choice, "1");
    chosenHere = true;
}

void keepPaintingChoiceToThisProcess()
{
    if (chosenHere)
        qunsetenv(choice);
    chosenHere = false;
}
