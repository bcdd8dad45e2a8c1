#pragma once

// Qt WebEngine draws with OpenGL contexts shared with a global one, which Qt makes at start when
// Qt::AA_ShareOpenGLContexts is set before the application object: that alone makes the
// smallest Qt program start about four times slower and take three times the memory, since it
// loads and starts an OpenGL driver. The engine is loaded on first use instead, and this makes
// that global context just before, as Qt would have at start. Nothing before then draws with
// OpenGL, so every context of the engine still shares with it.
void shareOpenGLContexts();
