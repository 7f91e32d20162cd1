#pragma once
// The system's own text for an error number, as failures carry it.
#include <string>

namespace base {

// strerror(3): "No such file or directory" for ENOENT.
std::string os_error_text(int error_number);

}  // namespace base
