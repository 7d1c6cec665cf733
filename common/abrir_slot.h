// Opening a slot file for reading, as the explorer's loaders and the batch tools do.
#pragma once

#include <string>

// The slot file opened for reading, or -1 when it cannot be opened or is not a regular file:
// a directory, FIFO or device is refused at once, without waiting on it.
int abrir_slot(const std::string& nombre);
