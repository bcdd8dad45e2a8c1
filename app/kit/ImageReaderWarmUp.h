#pragma once

// Loads Qt's image format plugins on a pool thread. Before Qt reads even a PNG with its own
// reader it asks every plugin whether it reads the file, loading each (the SVG one brings Qt
// SVG, the JPEG one libjpeg); the first theme icon of the sign-in form would otherwise pay for
// that on the GUI thread before the window is first drawn.
void warmUpImageReaders();
