#pragma once

class QPalette;

// Gives the application `palette`, widgets drawn by a style sheet included: those keep the
// palette they were polished with until their style sheet is applied again.
void setApplicationPalette(const QPalette& palette);
