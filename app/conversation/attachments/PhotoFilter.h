#pragma once

#include <QString>

// The file chooser's filter for "Photos": the image kinds a photo is taken from, as far as this
// computer's image readers can read them, so nothing offered fails once chosen.
QString photoFilter();
