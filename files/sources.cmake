list(APPEND LEDCONFIG_CORE_SOURCES
    files/InstallLayout.h files/InstallLayout.cpp
    files/ProductRecord.h
    files/ProductList.h files/ProductList.cpp
    files/Profile.h files/Profile.cpp
    files/SettingLimits.h files/SettingLimits.cpp
    files/SettingsProfile.h files/SettingsProfile.cpp
    files/ProfileFile.h files/ProfileFile.cpp
)
list(APPEND LEDCONFIG_GUI_SOURCES
)
