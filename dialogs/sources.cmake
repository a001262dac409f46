list(APPEND LEDCONFIG_CORE_SOURCES
)
list(APPEND LEDCONFIG_GUI_SOURCES
    dialogs/Prompt.h dialogs/Prompt.cpp
)
