list(APPEND LEDCONFIG_CORE_SOURCES
    records/RunRecord.h records/RunRecord.cpp
    records/RecordSettings.h records/RecordSettings.cpp
    records/RecordSchema.h records/RecordSchema.cpp
    records/RecordFilter.h records/RecordFilter.cpp
    records/RecordQuery.h records/RecordQuery.cpp
    records/SqlSteps.h records/SqlSteps.cpp
    records/RunsTable.h records/RunsTable.cpp
    records/StoreProblem.h records/StoreProblem.cpp
    records/CsvExport.h records/CsvExport.cpp
    records/RecordWorker.h records/RecordWorker.cpp
    records/ProductionRecord.h records/ProductionRecord.cpp
    records/RunTableModel.h records/RunTableModel.cpp
    records/RunRecordOf.h records/RunRecordOf.cpp
)
# The version each stored run carries; set on the one file that reads it, so a new version
# rebuilds one file.
set_source_files_properties(records/RecordSettings.cpp PROPERTIES
    COMPILE_DEFINITIONS LEDCONFIG_VERSION="${PROJECT_VERSION}")
list(APPEND LEDCONFIG_GUI_SOURCES
)
