# Fails the configure step when code above the sources grows knowledge of
# every source again, or reaches for process-wide state the composition root
# is meant to hand on:
#  - a `case PlaybackSource::` or a comparison with a named source
#    (`== PlaybackSource::`, `!= PlaybackSource::`, either side, qualified
#    or not) outside
#    core/ (the enum's own forms), the drivers and the sources' own folders,
#    other than in the few rules that compare sources by name (listed below);
#  - a call of a `shared()` accessor of the hub or the lyrics request gate.

# Rules that compare the sources by name, each case a different rule of its
# own: how a favourite becomes a row of its source's list, when each source's
# network search runs, the Music and Spotify pages' own list layouts, the
# Music and YouTube cover rules, which sources the settings offer (each
# checks its own setting; a server's choice waits for the secret store's
# answer), the first run's steps of each desktop program (the Music app's
# automation consent, Spotify's probe and the track it reports, the app each
# card needs, the page of each), and whether Spotify's own program can play
# for quick search.
set(LARK_SOURCE_SWITCH_ALLOWED
  library/FavoritesPolicy.cpp
  ui/librarypage/GlobalSearchPolicy.cpp
  ui/librarypage/LibraryListPolicy.cpp
  ui/librarypage/RowArtworkImprovement.cpp
  ui/setup/PlayerPagePolicy.cpp
  settings/SettingsStore.cpp
  ui/onboarding/OnboardingFlow_Play.cpp
  ui/onboarding/OnboardingPlayAttempt.cpp
  ui/onboarding/OnboardingPlayback.cpp
  ui/onboarding/OnboardingPlayPolicy.cpp
  ui/onboarding/SourceCardPolicy.cpp
  app/shell/QuickSearchAdapters.cpp
)

# Adds an error to the caller's `errors` when lines of `file` match `regex`.
function(_lark_refuse_source_lines file what unit regex)
  file(STRINGS ${file} hits REGEX "${regex}")
  if(hits)
    list(LENGTH hits n)
    list(APPEND errors "  ${what} (${n} ${unit}): ask the source's profile, driver or seam")
    set(errors "${errors}" PARENT_SCOPE)
  endif()
endfunction()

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
      _lark_refuse_source_lines(${f} "${rel} lists the sources" "case lines" "case[ \t]+PlaybackSource::")
      _lark_refuse_source_lines(${f} "${rel} compares with named sources" "lines"
        "(==|!=)[ \t]*(::)?([A-Za-z_]+::)*PlaybackSource::|PlaybackSource::[A-Za-z_]+[ \t]*(==|!=)")
    endforeach()
  endforeach()
  if(errors)
    list(JOIN errors "\n" text)
    message(FATAL_ERROR "Source seams:\n${text}")
  endif()
endfunction()
