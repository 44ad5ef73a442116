#pragma once

// The program's start: creates the program-wide objects, runs the event loop, shuts down.
int RunZorbenu(int argc, char* argv[]);
