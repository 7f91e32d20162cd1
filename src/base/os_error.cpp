/*
 * Copies the text strerror returns, since a later call may overwrite its buffer.
 */
#include "base/os_error.h"

#include <cstring>

namespace base {

std::string os_error_text(int error_number) { return std::strerror(error_number); }

}  // namespace base
