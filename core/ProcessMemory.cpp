#include "core/ProcessMemory.h"

#include <malloc.h>

namespace larkspin::ProcessMemory {

void giveBackFreedPages()
{
    ::malloc_trim(0);
}

} // namespace larkspin::ProcessMemory
