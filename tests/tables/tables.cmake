# Every table with one row per stage or per finger is checked against its count by the compiler.
# Each test builds a copy of the table's file with its last row (or value) taken out and passes
# only when the build stops at that table's own static_assert, so a table that stops being
# checked fails here. The copies are built on demand, one at a time (they share the build tree).
set(BOOBOO_TABLE_CASES
    "tools|treatment|treatment/ToolTable.cpp|kTools[] = |one tool row for every stage"
    "stages|treatment|treatment/PlayAreaStages.cpp|kStages[] = |one row for every stage"
    "targets|treatment|treatment/FingerData.cpp|.targets = {|exactly one value for each"
    "fingers|treatment|treatment/FingerData.cpp|kFingers[] = |one row for every finger"
    "pages|treatment|treatment/PlayAreaGuide.cpp|kPageTurns[] = |one turn for every page"
    "legs|menus|menus/LevelScreen.cpp|kLegs[] = |one button for every finger")
foreach(entry ${BOOBOO_TABLE_CASES})
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 name)
    list(GET fields 1 folder)
    list(GET fields 2 source)
    list(GET fields 3 marker)
    list(GET fields 4 message)
    set(copy "${CMAKE_BINARY_DIR}/tables/${name}.cpp")
    add_custom_command(OUTPUT "${copy}"
        COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tests/tables/drop_last.py"
                "${CMAKE_SOURCE_DIR}/${source}" "${copy}" "${marker}"
        DEPENDS "${CMAKE_SOURCE_DIR}/${source}" "${CMAKE_SOURCE_DIR}/tests/tables/drop_last.py"
        VERBATIM)
    add_library(table_${name} OBJECT EXCLUDE_FROM_ALL "${copy}")
    target_link_libraries(table_${name} PRIVATE game_${folder})
    add_test(NAME GameTables.RowMissing/${name}
        COMMAND ${CMAKE_COMMAND} --build "${CMAKE_BINARY_DIR}" --target table_${name})
    set_tests_properties(GameTables.RowMissing/${name} PROPERTIES
        # GCC says "static assertion failed: MESSAGE", clang "static_assert failed ... \"MESSAGE\"".
        PASS_REGULAR_EXPRESSION "static.assert(ion)? failed[^\n]*${message}"
        RESOURCE_LOCK build_tree)
endforeach()
