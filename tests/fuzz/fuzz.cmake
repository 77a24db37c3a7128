# libFuzzer targets for the code that reads a file's bytes: particle files, pictures, fonts, the
# generator's lists (the texture page index and the list of packaged files), and the browser's
# inflater of embedded pictures.
# Only with clang and -DBOOBOO_FUZZ=ON -DBOOBOO_SANITIZE=ON, in a build folder of their own
# (tools/fuzz.sh makes it); the seed corpora are the packaged files and tests/data, and for the
# inflater the streams tests/fuzz/inflate_seeds.py writes.
option(BOOBOO_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(NOT BOOBOO_FUZZ)
    return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT BOOBOO_SANITIZE)
    message(FATAL_ERROR "BOOBOO_FUZZ needs clang and BOOBOO_SANITIZE=ON")
endif()

# Coverage in the code under test, so the fuzzer can steer by it.
foreach(folder ${BOOBOO_ENGINE_FOLDERS})
    target_compile_options(${folder} PRIVATE -fsanitize=fuzzer-no-link)
endforeach()
# The stb code itself, which the other builds take from the system library.
add_library(fuzz_stb OBJECT tests/fuzz/StbImplementation.c)
target_compile_options(fuzz_stb PRIVATE -w -fsanitize=fuzzer-no-link)

foreach(reader particles pictures fonts lists)
    add_executable(fuzz_${reader} tests/fuzz/fuzz_${reader}.cpp $<TARGET_OBJECTS:fuzz_stb>)
    target_link_libraries(fuzz_${reader} PRIVATE engine)
    target_include_directories(fuzz_${reader} PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_options(fuzz_${reader} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${reader} PRIVATE -fsanitize=fuzzer)
endforeach()

# The browser's inflater on its own: the engine links the zlib one under the same name, which
# packs this target's round trips.
add_executable(fuzz_inflate tests/fuzz/fuzz_inflate.cpp engine/particles/InflateStb.cpp
    $<TARGET_OBJECTS:fuzz_stb>)
target_include_directories(fuzz_inflate PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(fuzz_inflate PRIVATE ZLIB::ZLIB)
target_compile_options(fuzz_inflate PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_inflate PRIVATE -fsanitize=fuzzer)
