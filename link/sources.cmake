list(APPEND LEDCONFIG_CORE_SOURCES
    link/CommandWord.h
    link/DriverCommands.h link/DriverCommands.cpp
    link/DriverSettings.h
    link/DriverDefaults.h link/DriverDefaults.cpp
    link/ParameterCodec.h link/ParameterCodec.cpp
    link/Crc16.h link/Crc16.cpp
    link/DriverFrames.h link/DriverFrames.cpp
    link/DriverAnswer.h link/DriverAnswer.cpp
    link/DriverTransport.h link/DriverTransport.cpp
    link/MasterThread.h link/MasterThread.cpp
    link/SerialTransport.h link/SerialTransport.cpp
    link/LinkClock.h link/LinkClock.cpp
    link/ToolLocator.h link/ToolLocator.cpp
    link/DriverValues.h link/DriverValues.cpp
    link/DriverFields.h link/DriverFields.cpp
    link/RunOutcome.h link/RunOutcome.cpp
    link/DriverRuns.h link/DriverRuns.cpp
    link/DriverSession.h link/DriverSession.cpp
    link/SerialPortEntry.h link/SerialPortScanner.h link/SerialPortScanner.cpp
)
list(APPEND LEDCONFIG_GUI_SOURCES
)
