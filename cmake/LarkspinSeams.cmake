# Fails the configure step when code above the sources grows knowledge of
# every source again, or reaches for process-wide state the composition root
# is meant to hand on:
#  - a `case PlaybackSource::` outside core/ (the enum's own forms), the
#    drivers and the sources' own folders, other
#    than in the few rules that compare sources by name (listed below);
#  - a call of a `shared()` accessor of the hub or the lyrics request gate.

# Rules that compare the sources by name, each case a different rule of its
# own: how a favourite becomes a row of its source's list, when each source's
# network search runs, the Music and Spotify pages' own list layouts, the
# Music and YouTube cover rules, and which sources the settings offer (each
# checks its own setting).
set(LARK_SOURCE_SWITCH_ALLOWED
  library/FavoritesPolicy.cpp
  ui/librarypage/GlobalSearchPolicy.cpp
  ui/librarypage/LibraryListPolicy.cpp
  ui/librarypage/RowArtworkImprovement.cpp
  ui/setup/PlayerPagePolicy.cpp
  settings/SettingsStore.cpp
)

function(lark_check_seams)
  get_property(folders GLOBAL PROPERTY LARK_LIBRARY_FOLDERS)
  set(errors "")
  foreach(entry ${folders})
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 1 target)
    get_property(files GLOBAL PROPERTY LARK_SOURCES_${target})
    foreach(f ${files})
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${f})
      file(STRINGS ${f} shared REGEX "(AppNotifications|LRCLIBRequestGate)::shared[ \t]*\\(")
      if(shared)
        list(APPEND errors "  ${rel} calls a process-wide shared() the composition root replaces")
      endif()
      if(rel MATCHES "^(core|sources|nowplaying/drivers)/" OR rel IN_LIST LARK_SOURCE_SWITCH_ALLOWED)
        continue()
      endif()
      file(STRINGS ${f} cases REGEX "case[ \t]+PlaybackSource::")
      if(cases)
        list(LENGTH cases n)
        list(APPEND errors "  ${rel} lists the sources (${n} case lines): ask the source's profile, driver or seam")
      endif()
    endforeach()
  endforeach()
  if(errors)
    list(JOIN errors "\n" text)
    message(FATAL_ERROR "Source seams:\n${text}")
  endif()
endfunction()
