# Desktop install: `cmake --install BUILD [--prefix DIR]` puts the program in bin/, the generated res/
# in share/slidetown/ (where the program looks for it, relative to itself), and the desktop entry,
# the hicolor icons and the AppStream metadata where desktops find them. The app id names all three
# and is the window class the program sets.
if(EMSCRIPTEN)
    return()
endif()
set(SLIDETOWN_APP_ID org.slidetown.Slidetown)
set(SLIDETOWN_DIST_DIR ${PROJECT_SOURCE_DIR}/dist)

if(TARGET engine_sdl)
    # Public: the tests of the window see the same id.
    target_compile_definitions(engine_sdl PUBLIC SLIDETOWN_APP_ID="${SLIDETOWN_APP_ID}")
endif()

if(TARGET assetgen)
    set(icon_dir ${CMAKE_BINARY_DIR}/icons/hicolor)
    set(icon_stamp ${CMAKE_BINARY_DIR}/icons/icons.stamp)
    add_custom_command(OUTPUT ${icon_stamp}
        COMMAND assetgen --icons ${icon_dir} --icon-name ${SLIDETOWN_APP_ID}
        COMMAND ${CMAKE_COMMAND} -E touch ${icon_stamp}
        DEPENDS assetgen
        COMMENT "Drawing the desktop icons"
        VERBATIM)
    add_custom_target(slidetown_icons ALL DEPENDS ${icon_stamp})
    install(DIRECTORY ${icon_dir} DESTINATION share/icons)
endif()

configure_file(${SLIDETOWN_DIST_DIR}/${SLIDETOWN_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/dist/${SLIDETOWN_APP_ID}.metainfo.xml @ONLY)

if(TARGET slidetown)
    # Fixed folder names: the program finds ../share/slidetown/res from its own directory.
    install(TARGETS slidetown RUNTIME DESTINATION bin)
    install(DIRECTORY ${SLIDETOWN_RES_DIR} DESTINATION share/slidetown)
endif()
install(FILES ${SLIDETOWN_DIST_DIR}/${SLIDETOWN_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${CMAKE_BINARY_DIR}/dist/${SLIDETOWN_APP_ID}.metainfo.xml DESTINATION share/metainfo)
