target_sources(core_unit_tests PRIVATE
    tools/ToolPackSettingsTest.cpp
    tools/ToolCdnTest.cpp
    tools/ToolSigningTest.cpp
    tools/FolderListingTest.cpp
    tools/JsonWriterTest.cpp
    tools/DoctorReportTest.cpp
)
