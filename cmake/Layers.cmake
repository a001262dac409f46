# Each folder of the program is one layer: a static library that sees only its own headers and
# those of the layers it declares below it. A header included across layers the wrong way is
# not found, so the build fails there.
#
# A layer's headers are reached as "<folder>/<Header>.h" through an include folder of its own
# in the build tree that holds just a link to the layer's source folder; linking a layer hands
# its include folder on to what uses it.
#
#   ledconfig_layer(<folder> SOURCES <files...> [DEPENDS <layers and Qt targets...>])
function(ledconfig_layer folder)
    cmake_parse_arguments(LAYER "" "" "SOURCES;DEPENDS" ${ARGN})
    list(TRANSFORM LAYER_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/${folder}/)
    add_library(${folder} STATIC ${LAYER_SOURCES})
    ledconfig_layer_headers(${folder} ${folder})
    target_link_libraries(${folder} PUBLIC ${LAYER_DEPENDS})
    if(LEDCONFIG_FUZZ AND NOT folder IN_LIST LEDCONFIG_WIDGET_LAYERS)
        # The fuzzers exercise the core's parsers: coverage instrumentation there lets them see
        # inside; the widgets and the tests stay uninstrumented.
        target_compile_options(${folder} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
endfunction()

# Gives target the include folder through which "<folder>/..." reaches the source folder.
function(ledconfig_layer_headers target folder)
    set(root ${CMAKE_BINARY_DIR}/layers/${folder})
    file(MAKE_DIRECTORY ${root})
    if(NOT EXISTS ${root}/${folder})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC ${root})
endfunction()
