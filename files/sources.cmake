list(APPEND LEDCONFIG_CORE_SOURCES
    files/ProductRecord.h
    files/ProductList.h files/ProductList.cpp
    files/Profile.h files/Profile.cpp
)
list(APPEND LEDCONFIG_GUI_SOURCES
)
