# Wayland protocol glue: for each protocol description given, wayland-scanner
# makes the client header and code into the target's build folder at build
# time, added to the target's sources with that folder on its include path.
function(lark_wayland_glue target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/wayland)
  file(MAKE_DIRECTORY ${out})
  foreach(xml IN LISTS ARGN)
    get_filename_component(name ${xml} NAME_WE)
    add_custom_command(OUTPUT ${out}/${name}-client.h ${out}/${name}-code.c
      COMMAND ${LARK_WAYLAND_SCANNER} client-header ${xml} ${out}/${name}-client.h
      COMMAND ${LARK_WAYLAND_SCANNER} private-code ${xml} ${out}/${name}-code.c
      DEPENDS ${xml} VERBATIM)
    target_sources(${target} PRIVATE ${out}/${name}-client.h ${out}/${name}-code.c)
  endforeach()
  target_include_directories(${target} PUBLIC ${out})
endfunction()
