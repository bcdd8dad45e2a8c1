#pragma once

class ScreenRegistry;

// Shows the server pages that are rows of the Tools sheet (the person's files, research, each
// settings tab, the administration) natively in a page sheet, with the screen the row pushes.
void registerToolsRowPages(ScreenRegistry& screens);
