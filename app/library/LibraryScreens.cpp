#include "app/library/LibraryScreens.h"

#include "app/chatfiles/TransfersRequest.h"
#include "app/kit/ScreenRegistry.h"
#include "app/library/TextEditorPresenting.h"

void registerLibraryScreens(ScreenRegistry& screens)
{
    screens.add(
        WorkspaceFileEditor::name(),
        WorkspaceFileEditor{[](std::shared_ptr<VudiAPI> api, TextDocument::Workspace file,
                               QWidget* over) {
            presentTextEditor(over, TextEditorRequest{std::move(api), std::move(file), {}, {}, {}});
        }});
}
