# The web page: the core without the terminal door, compiled to
# WebAssembly, with the page's own files from web/. Included instead of the
# terminal build when configured with emcmake.

# Debian's emscripten runs its JavaScript optimiser under the system node,
# which finds the optimiser's modules only through NODE_PATH; set it for every
# link so that a plain `cmake --build` works.
set(KORVALEN_NODE_PATH /usr/share/nodejs CACHE PATH "Where the system node finds emscripten's modules")
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${KORVALEN_NODE_PATH})

# Built for size whatever the build type: the page is downloaded, and debug
# information would go into the page's script.
foreach(config DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
  set(CMAKE_CXX_FLAGS_${config} "")
  set(CMAKE_EXE_LINKER_FLAGS_${config} "")
endforeach()

# The program ends by unwinding (Terminated), so exceptions stay on.
set(KORVALEN_WEB_FLAGS -fwasm-exceptions)
add_compile_options(${KORVALEN_WEB_FLAGS} -Oz)
# The folders' libraries; of the doors only the web's (src/doors/).
add_subdirectory(src)

# The page's icon, one drawing for the favicon and the manifest's PNG icons.
set(KORVALEN_ICON ${CMAKE_SOURCE_DIR}/data/icons/korvalen.svg)
find_program(KORVALEN_RSVG_CONVERT rsvg-convert REQUIRED)  # Debian: librsvg2-bin
find_program(KORVALEN_NODE NAMES node nodejs REQUIRED)

# A page: the program with the given entry point, and the page's own files
# beside its script, in dir.
function(korvalen_page target entry dir)
  add_executable(${target} ${entry})
  target_link_libraries(${target} PRIVATE korvalen_door_web)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME korvalen SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${dir})
  target_link_options(${target} PRIVATE
    ${KORVALEN_WEB_FLAGS} -Oz
    -sENVIRONMENT=web
    # korvalen.wasm beside the script; page.js instantiates it (instantiateWasm),
    # from korvalen.wasm.js when the page is opened from a file.
    # page.js calls main itself (onRuntimeInitialized); main starts the
    # first run and returns, and the runtime stays for the page's keys.
    -sINVOKE_RUN=0
    -sINCOMING_MODULE_JS_API=[korvalenPage,print,printErr,instantiateWasm,onAbort,onRuntimeInitialized]
    -sEXPORTED_FUNCTIONS=[_main,_malloc,_free]
    -sEXPORTED_RUNTIME_METHODS=[stringToUTF8,lengthBytesUTF8]
    -sINITIAL_MEMORY=1MB -sALLOW_MEMORY_GROWTH=0 -sTOTAL_STACK=256KB
    -sFILESYSTEM=0
    # The program asks for little memory and gives little back: the small allocator.
    -sMALLOC=emmalloc)

  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*.html ${CMAKE_SOURCE_DIR}/web/*.css
       ${CMAKE_SOURCE_DIR}/web/*.js ${CMAKE_SOURCE_DIR}/web/*.webmanifest ${KORVALEN_ICON})
  list(FILTER files EXCLUDE REGEX "/sw\\.js$")
  set(outputs)
  foreach(f ${files})
    get_filename_component(name ${f} NAME)
    if(f STREQUAL KORVALEN_ICON)
      set(name icon.svg)
    endif()
    add_custom_command(OUTPUT ${dir}/${name} COMMAND ${CMAKE_COMMAND} -E copy ${f} ${dir}/${name}
                       DEPENDS ${f} VERBATIM)
    list(APPEND outputs ${dir}/${name})
  endforeach()
  # The icons the manifest names, from the one drawing.
  foreach(size 192 512)
    add_custom_command(OUTPUT ${dir}/icon-${size}.png
                       COMMAND ${KORVALEN_RSVG_CONVERT} -w ${size} -h ${size} -o ${dir}/icon-${size}.png ${KORVALEN_ICON}
                       DEPENDS ${KORVALEN_ICON} VERBATIM)
    list(APPEND outputs ${dir}/icon-${size}.png)
  endforeach()
  add_custom_target(${target}_files ALL DEPENDS ${outputs})
  add_dependencies(${target} ${target}_files)

  # The WebAssembly as a script for pages opened from a file, and the service
  # worker with the list of files it keeps and a version that changes with them.
  add_custom_command(OUTPUT ${dir}/korvalen.wasm.js ${dir}/sw.js
                     COMMAND ${KORVALEN_NODE} ${CMAKE_SOURCE_DIR}/cmake/web_offline.js ${CMAKE_SOURCE_DIR}/web/sw.js ${dir}
                     DEPENDS ${target} ${outputs} ${CMAKE_SOURCE_DIR}/web/sw.js ${CMAKE_SOURCE_DIR}/cmake/web_offline.js
                     VERBATIM)
  add_custom_target(${target}_offline ALL DEPENDS ${dir}/korvalen.wasm.js ${dir}/sw.js)
endfunction()

korvalen_page(korvalen_web ${CMAKE_SOURCE_DIR}/src/doors/web/web_main.cpp ${CMAKE_BINARY_DIR}/web)

option(KORVALEN_WEB_TESTS "Also build the pages the browser tests need beside the real one" OFF)
if(KORVALEN_WEB_TESTS)
  korvalen_page(korvalen_web_fatal ${CMAKE_SOURCE_DIR}/tests/browser/fatal_main.cpp ${CMAKE_BINARY_DIR}/web-fatal)
endif()
