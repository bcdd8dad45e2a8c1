#pragma once

// How the application's windows reach an X server. Painted areas are sent over the connection
// rather than through shared memory: the shared image may not be painted again until the server
// has read it, so a window that repaints the same area frame after frame (an answer streaming
// in) waited for a round trip to the server each time. Called before the application object is
// made; a choice made in the environment stands.
void paintWithoutSharedMemory();
// Called once the application object is made, which has read the choice: the programs the
// application starts (the agent, git, a browser) inherit the environment as it was given. A
// painted area waits in the connection's send buffer until the server reads it; an area larger
// than the buffer (a streamed paragraph's, with the list moved up) kept the window waiting for
// the server to be given a processor, so the buffer of a local server's connection is made room
// for a whole window, as far as the system's limit allows.
void settlePainting();
