target_sources(core_unit_tests PRIVATE
    base/ListTest.cpp
    base/StreamTest.cpp
    base/StringTest.cpp
    base/FileHelpersTest.cpp
    base/BeneathDirectoryTest.cpp
    base/ZipArchiveTest.cpp
    base/XmlDocumentTest.cpp
    base/LogTest.cpp
    base/TickTest.cpp
    base/FramingTest.cpp
    base/WorkSocketTest.cpp
)
target_sources(core_threaded_tests PRIVATE
    base/QueueListThreadedTest.cpp
    base/LockTest.cpp
    base/TickThreadedTest.cpp
    base/ServerSocketTest.cpp
    base/ClientListTest.cpp
)
