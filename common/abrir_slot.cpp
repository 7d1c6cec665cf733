#include "abrir_slot.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "retrying_calls.h"

int abrir_slot(const std::string& nombre) {
  const int fd = retrying::open(nombre.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    retrying::close(fd);
    return -1;
  }
  return fd;
}
