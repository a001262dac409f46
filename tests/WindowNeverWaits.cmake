# The window's layers (and the desk, the station's face for the window) never call the record,
# the unit claims or a printer in a form that waits for the answer: the window's thread asks and
# goes on, and the answer comes as a signal. Run as a test:
# cmake -DSOURCE_DIR=<source> -P WindowNeverWaits.cmake; it names every call it finds.
cmake_policy(SET CMP0007 NEW)
set(waiting_forms
    "(record|claims)[ \t]*(\\.|->)[ \t]*(flush|store|storeProblem|lookUp|summaryOf|figuresOf|certificateOf|storyOf|eachRun|exportCsv|claim|unitsMade)[ \t]*\\("
    "LabelPrinter[ \t]*\\([^;]*\\)[ \t]*\\.[ \t]*print[ \t]*\\("
    "(labels|line|pipeline)[ \t]*(\\.|->)[ \t]*(waitUntilDone|waitForLabels)[ \t]*\\(")
set(sources "")
foreach(layer app dialogs curves)
    file(GLOB_RECURSE layer_sources "${SOURCE_DIR}/${layer}/*.cpp" "${SOURCE_DIR}/${layer}/*.h")
    list(APPEND sources ${layer_sources})
endforeach()
list(APPEND sources "${SOURCE_DIR}/station/StationDesk.cpp" "${SOURCE_DIR}/station/StationDesk.h")
set(found "")
foreach(source ${sources})
    file(STRINGS "${source}" lines)
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        foreach(form IN LISTS waiting_forms)
            if(line MATCHES "${form}")
                file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
                string(STRIP "${line}" line)
                list(APPEND found "${shown}:${number}: ${line}")
            endif()
        endforeach()
    endforeach()
endforeach()
if(found)
    list(JOIN found "\n" text)
    message(FATAL_ERROR "The window would wait here:\n${text}")
endif()
message(STATUS "No call in the window's layers waits on the record, the claims or a printer")
