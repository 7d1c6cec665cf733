// Checks on a disk that is really full: in a child process with mounts of its own, a folder
// becomes a small tmpfs, `prepare` puts what must survive on it, the rest is filled to the last
// block, and `check` runs there. The system's own ENOSPC, no shim.
#pragma once

#include <functional>
#include <string>

enum class FullDisk { passed, failed, unavailable };

// `unavailable` where the system lets no such disk be made (no root, no mount namespaces).
FullDisk on_a_full_disk(const std::string& folder, const std::function<void()>& prepare,
                        const std::function<bool()>& check);
