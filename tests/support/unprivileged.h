// Checks that need a user who may not write what the test made: as root (who may write
// anything) they run in a child process that has dropped to the user "nobody"; otherwise they
// run here, where a read-only file of our own already bounds us.
#pragma once

#include <functional>
#include <string>

// The check's verdict; false too when the child could not be made. Folders the check uses
// must let others in (the caller opens them up when running as root).
bool as_unprivileged(const std::function<bool()>& check);

// Whether as_unprivileged drops to another user.
bool running_as_root();
