# orb_icon: renders the game icon (data/sprites/icon.svg) to a 256 px PNG,
# ${PROJECT_BINARY_DIR}/orbivore.png, for the desktop entry and the window.
find_program(ORB_RSVG_CONVERT rsvg-convert)
set(ORB_ICON_SVG "${PROJECT_SOURCE_DIR}/data/sprites/icon.svg")
set(ORB_ICON_PNG "${PROJECT_BINARY_DIR}/orbivore.png")
if(ORB_RSVG_CONVERT)
  add_custom_command(
    OUTPUT "${ORB_ICON_PNG}"
    COMMAND "${ORB_RSVG_CONVERT}" --width=256 --height=256 --format=png
            --output "${ORB_ICON_PNG}" "${ORB_ICON_SVG}"
    DEPENDS "${ORB_ICON_SVG}"
    COMMENT "Rendering the game icon to orbivore.png"
    VERBATIM)
  add_custom_target(orb_icon ALL DEPENDS "${ORB_ICON_PNG}")
else()
  message(WARNING "rsvg-convert not found (package librsvg2-bin): the icon PNG is not built")
  add_custom_target(orb_icon)
endif()
