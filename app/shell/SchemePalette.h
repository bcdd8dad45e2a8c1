#pragma once

#include "app/kit/Appearance.h"

#include <QPalette>
#include <optional>

// The palette of a window for the chosen scheme, tinted indigo; nothing chosen gives the
// desktop's own palette with the tint. Its placeholders and links read as the kit's secondary
// and accent text.
QPalette schemePalette(std::optional<Appearance::Scheme> scheme, const QPalette& desktop);
