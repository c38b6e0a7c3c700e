# Where the game finds its data, and what `cmake --install` puts where.
#
# The game looks for its data beside the executable: in the build tree a
# link `data` next to the binary points at the sources' data/; an installed
# game reads <prefix>/share/orbivore (the path from bin/ is compiled in, so
# the installed tree can move as a whole).
include(GNUInstallDirs)

target_compile_definitions(orb_app PRIVATE ORB_INSTALL_DATADIR="${CMAKE_INSTALL_DATADIR}")
file(CREATE_LINK "${PROJECT_SOURCE_DIR}/data" "${PROJECT_BINARY_DIR}/data" SYMBOLIC)

install(TARGETS orbivore RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/data/" DESTINATION "${CMAKE_INSTALL_DATADIR}/orbivore"
        PATTERN "orbivore.desktop" EXCLUDE)
install(FILES "${PROJECT_SOURCE_DIR}/data/orbivore.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_SOURCE_DIR}/data/sprites/icon.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" RENAME orbivore.svg)
if(ORB_RSVG_CONVERT)
  install(FILES "${ORB_ICON_PNG}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps")
endif()
