// Compiled only so that cmake/pch/CMakeLists.txt has a unit to build the
// libraries' precompiled header for; it defines nothing.
