list(APPEND LEDCONFIG_CORE_SOURCES
    curves/SmartDimStep.h
    curves/EnergySaving.h curves/EnergySaving.cpp
    curves/SmartSchedule.h curves/SmartSchedule.cpp
    curves/DimCurvePoints.h curves/DimCurvePoints.cpp
    curves/DeratingCurvePoints.h curves/DeratingCurvePoints.cpp
)
list(APPEND LEDCONFIG_GUI_SOURCES
    curves/ChartClasses.h
    curves/CurveSeries.h curves/CurveSeries.cpp
    curves/CurveChart.h curves/CurveChart.cpp
    curves/smartcurve.h curves/smartcurve.cpp curves/smartcurve.ui
    curves/dimcurve.h curves/dimcurve.cpp curves/dimcurve.ui
    curves/mtpcurve.h curves/mtpcurve.cpp curves/mtpcurve.ui
    curves/clocurve.h curves/clocurve.cpp curves/clocurve.ui
)
