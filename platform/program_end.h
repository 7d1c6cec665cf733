// Thrown by a backend when the run must end wherever the program waits: the window was
// closed, or a headless script ran out. The explorer's main catches it and leaves as a
// confirmed exit does; tools that run the explorer may catch it too.
#pragma once

struct ProgramEnd {};
