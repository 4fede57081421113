# Desktop install: `cmake --install BUILD [--prefix DIR]` puts the program in bin/, the generated res/
# in share/slidetown/ (where the program looks for it, relative to itself), and the desktop entry,
# the hicolor icons and the AppStream metadata where desktops find them. The app id names all three
# and is the window class the program sets.
if(EMSCRIPTEN)
    return()
endif()
set(SLIDETOWN_APP_ID org.slidetown.Slidetown)
set(SLIDETOWN_DIST_DIR ${PROJECT_SOURCE_DIR}/dist)
# Where the project is published; the AppStream metadata links them.
set(SLIDETOWN_HOMEPAGE_URL "https://slidetown.example.org/" CACHE STRING "The project's home page")
set(SLIDETOWN_BUGTRACKER_URL "https://slidetown.example.org/issues" CACHE STRING "Where bugs are reported")
set(SLIDETOWN_SCREENSHOT_URL "${SLIDETOWN_HOMEPAGE_URL}screenshots/" CACHE STRING
    "Folder address of the published dist/screenshots/*.png")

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

# The screenshots of the README and the AppStream metadata, taken by the game itself: the menu by the
# game, two cities a few levels in by the review tool. build/<preset>/screenshots/ gets fresh ones
# in every build with the tools; the target slidetown_update_screenshots copies them to dist/screenshots/.
if(TARGET slidetown AND TARGET slidetown_review)
    set(shot_dir ${CMAKE_BINARY_DIR}/screenshots)
    set(shot_args --headless --size 540x960 --seed 1)
    set(shots ${shot_dir}/menu.png ${shot_dir}/farm.png ${shot_dir}/skyscraper.png)
    set(shot_scripts ${SLIDETOWN_DIST_DIR}/screenshots)
    add_custom_command(OUTPUT ${shots}
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${shot_dir}/data
        COMMAND slidetown ${shot_args} --data-dir data/menu --script ${shot_scripts}/menu.txt
        COMMAND slidetown_review --city 2 --grow-every 3 --steps 5 ${shot_args} --data-dir data/farm
                --script ${shot_scripts}/farm.txt
        COMMAND slidetown_review --city 3 --grow-every 3 --steps 5 ${shot_args} --data-dir data/skyscraper
                --script ${shot_scripts}/skyscraper.txt
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${shot_dir}/data
        WORKING_DIRECTORY ${shot_dir}
        DEPENDS slidetown slidetown_review ${shot_scripts}/menu.txt ${shot_scripts}/farm.txt
                ${shot_scripts}/skyscraper.txt ${CMAKE_BINARY_DIR}/tools/assetgen/art.stamp
        COMMENT "Taking the screenshots (${shot_dir})"
        VERBATIM)
    file(MAKE_DIRECTORY ${shot_dir})
    add_custom_target(slidetown_screenshots ALL DEPENDS ${shots})
    add_dependencies(slidetown_screenshots slidetown_resources)
    add_custom_target(slidetown_update_screenshots
        COMMAND ${CMAKE_COMMAND} -E copy ${shots} ${shot_scripts}
        DEPENDS ${shots}
        COMMENT "Copying the screenshots to dist/screenshots"
        VERBATIM)
endif()

configure_file(${SLIDETOWN_DIST_DIR}/${SLIDETOWN_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/dist/${SLIDETOWN_APP_ID}.metainfo.xml @ONLY)

if(TARGET slidetown)
    # Fixed folder names: the program finds ../share/slidetown/res and ../lib/slidetown/slidetown-http.so
    # from its own directory.
    install(TARGETS slidetown RUNTIME DESTINATION bin)
    install(TARGETS slidetown_http LIBRARY DESTINATION lib/slidetown)
    install(DIRECTORY ${SLIDETOWN_RES_DIR} DESTINATION share/slidetown)
endif()
install(FILES ${SLIDETOWN_DIST_DIR}/${SLIDETOWN_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${CMAKE_BINARY_DIR}/dist/${SLIDETOWN_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION share/doc/slidetown)
