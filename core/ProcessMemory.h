#pragma once

namespace larkspin::ProcessMemory {

// Hands the pages the allocator holds free, in every thread's heap, back to
// the system. For after a burst of work on threads that have ended: what
// they freed otherwise stays resident with the process.
void giveBackFreedPages();

// Blocks from 128 kB up are mapped on their own and unmapped when freed,
// until glibc first unmaps a bigger one: from then on it raises that size
// to the biggest block unmapped so far (up to 32 MB). Blocks below it
// (decoded covers, tag pictures, decoders' buffers) then come from the heap
// of the thread that asks; a player's streaming threads, new with every
// file, spread them over a dozen heaps, and what they free stays resident
// until giveBackFreedPages next runs. Keeps the size at glibc's starting
// value. Called first thing in main, before any thread starts.
void keepBigBlocksOutOfHeaps();

} // namespace larkspin::ProcessMemory
