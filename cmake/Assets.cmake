# Build-time assets: the app's font files, copied from the installed Debian font packages, and the
# pictures rendered from their SVG sources.
set(HALVANE_ASSETS_OUT ${CMAKE_BINARY_DIR}/assets)
file(MAKE_DIRECTORY ${HALVANE_ASSETS_OUT}/fonts)

set(HALVANE_FONT_CANDIDATES
  "Halvane|OpenSans-Regular.ttf|/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf"
  "Minimal|Comfortaa-Light.ttf|/usr/share/fonts/truetype/comfortaa/Comfortaa-Light.ttf"
  "QuicksandBold|Quicksand-Bold.ttf|/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf"
  "QuicksandBook|Quicksand-Regular.ttf|/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf"
  "Emoji|NotoColorEmoji.ttf|/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf")
foreach(entry IN LISTS HALVANE_FONT_CANDIDATES)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 font_name)
  list(GET parts 1 font_file)
  list(GET parts 2 font_path)
  if(NOT EXISTS "${font_path}")
    get_filename_component(font_base "${font_path}" NAME)
    file(GLOB_RECURSE found /usr/share/fonts/*/${font_base})
    list(LENGTH found found_count)
    if(found_count GREATER 0)
      list(GET found 0 font_path)
    else()
      message(WARNING "Font for ${font_name} (${font_base}) not found; run scripts/setup")
      continue()
    endif()
  endif()
  configure_file("${font_path}" "${HALVANE_ASSETS_OUT}/fonts/${font_file}" COPYONLY)
endforeach()

# Pictures: every assets/images/*.svg becomes a PNG of the same name at build time; every
# assets/images/icons/*.svg is rendered twice, into images/small/ for buttons under 96 pixels and
# images/large/ for larger ones.
set(HALVANE_SMALL_ICON_SIZE 64)
set(HALVANE_LARGE_ICON_SIZE 144)
file(GLOB HALVANE_SVGS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/images/*.svg)
file(GLOB HALVANE_ICON_SVGS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/images/icons/*.svg)
set(HALVANE_PNGS)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
file(MAKE_DIRECTORY ${HALVANE_ASSETS_OUT}/images/small ${HALVANE_ASSETS_OUT}/images/large)
foreach(svg IN LISTS HALVANE_SVGS)
  get_filename_component(stem "${svg}" NAME_WE)
  set(png ${HALVANE_ASSETS_OUT}/images/${stem}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${RSVG_CONVERT} -o ${png} ${svg}
    DEPENDS ${svg} VERBATIM)
  list(APPEND HALVANE_PNGS ${png})
endforeach()
foreach(svg IN LISTS HALVANE_ICON_SVGS)
  get_filename_component(stem "${svg}" NAME_WE)
  foreach(set_name IN ITEMS small large)
    string(TOUPPER ${set_name} upper)
    set(size ${HALVANE_${upper}_ICON_SIZE})
    set(png ${HALVANE_ASSETS_OUT}/images/${set_name}/${stem}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg}
      DEPENDS ${svg} VERBATIM)
    list(APPEND HALVANE_PNGS ${png})
  endforeach()
endforeach()
add_custom_target(halvane_assets ALL DEPENDS ${HALVANE_PNGS})
