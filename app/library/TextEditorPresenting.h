#pragma once

#include "app/library/TextEditorRequest.h"

class NavigationStack;
class QWidget;

// The two ways the text editor is shown. Either way unsaved text or a save in flight holds it
// open, the title follows the editor's, and "Discard changes" closes it; the clipboard is the
// system's. Any `dismiss` and `copy` of the request are replaced.

// As a sheet over `over`'s window.
void presentTextEditor(QWidget* over, TextEditorRequest request);
// As a page pushed on `stack`.
void pushTextEditor(NavigationStack& stack, TextEditorRequest request);

// Clears the clipboard and puts this one plain text on it.
void copyPlainText(const QString& text);
