# Builds the served site from the host-generated res/ and the shell page (cmake -P; see CMakeLists.txt).
# Inputs: SITE, STAGE, RES, SHELL, PACKAGER, PYTHON, ICON_TOOL.
cmake_minimum_required(VERSION 3.25)

foreach(var SITE STAGE RES SHELL PACKAGER PYTHON ICON_TOOL)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "package.cmake: ${var} is not set")
    endif()
endforeach()
if(NOT EXISTS ${RES}/HD)
    message(FATAL_ERROR "package.cmake: no resources in ${RES}")
endif()
file(MAKE_DIRECTORY ${SITE} ${STAGE} ${SITE}/res/sounds ${SITE}/icons)

# Sounds are not packed: the page fetches and decodes each one when it is first played.
file(GLOB sounds RELATIVE ${RES} ${RES}/sounds/*.mp3)
list(SORT sounds)
set(streamed "")
foreach(s ${sounds})
    file(COPY_FILE ${RES}/${s} ${SITE}/res/${s} ONLY_IF_DIFFERENT)
    string(APPEND streamed "res/${s}\n")
endforeach()
file(WRITE ${STAGE}/streamed.txt.new "${streamed}")
file(COPY_FILE ${STAGE}/streamed.txt.new ${STAGE}/streamed.txt ONLY_IF_DIFFERENT)

# One package of what every screen needs, one per picture set; the page loads the set its screen
# height chooses (the same rule as the game's).
function(pack name)
    set(out ${STAGE}/${name})
    execute_process(
        COMMAND ${PYTHON} ${PACKAGER} ${out}.data --preload ${ARGN} --js-output=${out}.js --no-node
        WORKING_DIRECTORY ${STAGE}
        RESULT_VARIABLE rc OUTPUT_QUIET)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "file_packager failed for ${name}")
    endif()
    # The packager stamps each run with a random id; the content hash keeps rebuilds identical.
    file(SHA256 ${out}.data hash)
    file(READ ${out}.js js)
    string(REGEX REPLACE "\"package_uuid\": *\"[^\"]*\"" "\"package_uuid\": \"${hash}\"" js "${js}")
    string(REPLACE "${out}.data" "${name}.data" js "${js}")
    string(REPLACE "${STAGE}/" "" js "${js}")
    file(WRITE ${out}.js "${js}")
    file(COPY_FILE ${out}.data ${SITE}/${name}.data ONLY_IF_DIFFERENT)
    file(COPY_FILE ${out}.js ${SITE}/${name}.js ONLY_IF_DIFFERENT)
endfunction()

pack(common ${RES}/fonts@/app/res/fonts ${RES}/locales@/app/res/locales ${RES}/config@/app/res/config
     ${STAGE}/streamed.txt@/app/streamed.txt)
pack(sd ${RES}/SD@/app/res/SD)
pack(hd ${RES}/HD@/app/res/HD)
pack(hdr ${RES}/HDR@/app/res/HDR)

# Home-screen icons drawn from the generated art.
foreach(size 192 512)
    set(icon ${SITE}/icons/icon-${size}.png)
    if(NOT EXISTS ${icon} OR ${ICON_TOOL} IS_NEWER_THAN ${icon} OR ${RES}/HDR/ui/main_build_1.png IS_NEWER_THAN ${icon})
        execute_process(COMMAND ${ICON_TOOL} ${RES}/HDR/ui/main_build_1.png ${size} ${icon} RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "makeicon failed for ${size}")
        endif()
    endif()
endforeach()

file(GLOB shell_files RELATIVE ${SHELL} ${SHELL}/*)
list(REMOVE_ITEM shell_files sw.js.in)
foreach(f ${shell_files})
    file(COPY_FILE ${SHELL}/${f} ${SITE}/${f} ONLY_IF_DIFFERENT)
endforeach()

# The service worker's cache is named after the hash of everything it precaches, so a new build
# replaces the old cache in one step and an unchanged one keeps it.
set(precache index.html page.js page.css manifest.webmanifest slidetown.js slidetown.wasm common.js common.data
    icons/icon-192.png icons/icon-512.png)
set(all_hashes "")
foreach(f ${precache})
    if(NOT EXISTS ${SITE}/${f})
        message(FATAL_ERROR "package.cmake: ${SITE}/${f} is missing")
    endif()
    file(SHA256 ${SITE}/${f} h)
    string(APPEND all_hashes "${f}=${h}\n")
endforeach()
foreach(f sd.data hd.data hdr.data ${sounds})
    set(p ${SITE}/${f})
    if(NOT EXISTS ${p})
        set(p ${SITE}/res/${f})
    endif()
    file(SHA256 ${p} h)
    string(APPEND all_hashes "${f}=${h}\n")
endforeach()
string(SHA256 version "${all_hashes}")
string(SUBSTRING ${version} 0 16 VERSION)
set(PRECACHE "")
foreach(f ${precache})
    string(APPEND PRECACHE "    './${f}',\n")
endforeach()
configure_file(${SHELL}/sw.js.in ${STAGE}/sw.js @ONLY)
file(COPY_FILE ${STAGE}/sw.js ${SITE}/sw.js ONLY_IF_DIFFERENT)
file(WRITE ${SITE}/version.txt "${VERSION}\n")
