target_sources(core_unit_tests PRIVATE
)
