list(APPEND LEDCONFIG_CORE_SOURCES
    dialogs/ServicePassword.h dialogs/ServicePassword.cpp
)
list(APPEND LEDCONFIG_GUI_SOURCES
    dialogs/Prompt.h dialogs/Prompt.cpp
    dialogs/DialogKeys.h dialogs/DialogKeys.cpp
    dialogs/programView.h dialogs/programView.cpp dialogs/programView.ui
    dialogs/LoginView.h dialogs/LoginView.cpp dialogs/LoginView.ui
    dialogs/AdvanceValues.h
    dialogs/AdvanceView.h dialogs/AdvanceView.cpp dialogs/AdvanceView.ui
    dialogs/ProductionLog.h dialogs/ProductionLog.cpp dialogs/ProductionLog.ui
)
