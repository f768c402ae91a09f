target_sources(core_unit_tests PRIVATE
    http/ReceiveBufferTest.cpp
)
# The file writer runs a thread of its own.
target_sources(core_threaded_tests PRIVATE
    http/ResponseFileWriterTest.cpp
)
