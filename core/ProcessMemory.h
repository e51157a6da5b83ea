#pragma once

namespace larkspin::ProcessMemory {

// Hands the pages the allocator holds free, in every thread's heap, back to
// the system. For after a burst of work on threads that have ended: what
// they freed otherwise stays resident with the process.
void giveBackFreedPages();

} // namespace larkspin::ProcessMemory
