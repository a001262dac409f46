list(APPEND LEDCONFIG_CORE_SOURCES
    app/Trace.h app/Trace.cpp
    app/ToolSettings.h app/ToolSettings.cpp
    app/CloTable.h app/CloTable.cpp
)
list(APPEND LEDCONFIG_GUI_SOURCES
    app/MainWindow.h app/MainWindow.cpp app/MainWindow.ui
    app/SettingPanels.h app/SettingPanels.cpp
    app/RunMessages.h app/RunMessages.cpp
    app/FontFallback.h app/FontFallback.cpp
    app/FormFontWeight.h app/FormFontWeight.cpp
)
