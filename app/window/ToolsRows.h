#pragma once

class ScreenRegistry;

// The rows of the Tools sheet. The areas they lead to take them over by registering a row
// with a screen under the same name; until then a push row shows the placeholder.
void registerToolsRows(ScreenRegistry& screens);
