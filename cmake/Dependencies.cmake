# The header-only libraries, found the way Debian ships them: nlohmann-json by its CMake package, stb
# by its pkg-config file and RapidXML, which ships neither, by its header. Each lands in a cache
# variable that a packager or another system can set. The browser build compiles the same headers,
# so they are looked up on the host there too.
find_package(nlohmann_json 3.2 REQUIRED CONFIG NO_CMAKE_FIND_ROOT_PATH)
get_target_property(json_include_dirs nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
find_path(SLIDETOWN_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS ${json_include_dirs} NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED DOC "Folder that holds nlohmann/json.hpp (nlohmann-json3-dev)")

find_package(PkgConfig REQUIRED)
if(NOT SLIDETOWN_STB_INCLUDE_DIR)
    pkg_check_modules(STB REQUIRED stb)
    set(SLIDETOWN_STB_INCLUDE_DIR ${STB_INCLUDE_DIRS} CACHE PATH "Folder that holds stb_image.h (libstb-dev)")
endif()

find_path(SLIDETOWN_RAPIDXML_INCLUDE_DIR rapidxml/rapidxml.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED
          DOC "Folder that holds rapidxml/rapidxml.hpp (librapidxml-dev)")

# stb: our own code holds the implementations, so only the headers are used (not libstb).
add_library(slidetown_stb INTERFACE)
target_include_directories(slidetown_stb SYSTEM INTERFACE ${SLIDETOWN_STB_INCLUDE_DIR})

# JSON and XML are reached through links to just their folders, so that a browser build never has the
# host's /usr/include on its include path.
set(SLIDETOWN_THIRDPARTY_INCLUDE ${CMAKE_BINARY_DIR}/thirdparty/include)
file(MAKE_DIRECTORY ${SLIDETOWN_THIRDPARTY_INCLUDE})
file(CREATE_LINK ${SLIDETOWN_JSON_INCLUDE_DIR}/nlohmann ${SLIDETOWN_THIRDPARTY_INCLUDE}/nlohmann SYMBOLIC)
file(CREATE_LINK ${SLIDETOWN_RAPIDXML_INCLUDE_DIR}/rapidxml ${SLIDETOWN_THIRDPARTY_INCLUDE}/rapidxml SYMBOLIC)
add_library(slidetown_thirdparty INTERFACE)
target_include_directories(slidetown_thirdparty SYSTEM INTERFACE ${SLIDETOWN_THIRDPARTY_INCLUDE})
