/*
 * Names the desktop by the system name from uname(), or "Unknown" when that fails.
 */
#include "runtime/system/Platform.h"

#include <sys/utsname.h>

namespace halvane::runtime {

std::string DesktopPlatform::deviceManufacturer() const {
    utsname name{};
    if (uname(&name) != 0) return "Unknown";
    return name.sysname;
}

}  // namespace halvane::runtime
