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

# Fails the configuration when a target hands Qt Widgets' headers to what uses it, directly or
# through the layers and libraries it links publicly (Qt PrintSupport brings Widgets with it).
# Libraries linked only for linking ($<LINK_ONLY:...>, a static library's PRIVATE links) do not
# count: their headers stay inside.
function(ledconfig_check_no_widgets target)
    set(seen "")
    set(queue ${target})
    while(queue)
        list(POP_FRONT queue current)
        if(current IN_LIST seen OR NOT TARGET ${current})
            continue()
        endif()
        list(APPEND seen ${current})
        get_target_property(aliased ${current} ALIASED_TARGET)
        if(aliased)
            set(current ${aliased})
        endif()
        if(current MATCHES "Qt[0-9]*::(Widgets|PrintSupport)$")
            message(FATAL_ERROR "${target} hands Qt Widgets' headers on through ${current}; link it PRIVATE")
        endif()
        get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
        if(links)
            foreach(link IN LISTS links)
                if(NOT link MATCHES "^\\$<LINK_ONLY:")
                    list(APPEND queue ${link})
                endif()
            endforeach()
        endif()
    endwhile()
endfunction()
