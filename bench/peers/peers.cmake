# The bunnymark against SDL_Renderer and SFML (bench/peers/main.cpp). Built only when the bench
# packages are there (tools/setup-bench.sh); the game never links SFML.
if(BOOBOO_BENCH AND NOT BOOBOO_SANITIZE AND NOT EMSCRIPTEN)
    pkg_check_modules(SFML_GRAPHICS QUIET IMPORTED_TARGET sfml-graphics)
    if(SFML_GRAPHICS_FOUND)
        file(GLOB PEER_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
        add_executable(peer_bench ${PEER_BENCH_SOURCES})
        # The game's library only for the window it asks for.
        target_link_libraries(peer_bench PRIVATE game engine engine_gl engine_sdl
                                                 PkgConfig::SFML_GRAPHICS)
        target_include_directories(peer_bench PRIVATE ${CMAKE_SOURCE_DIR})
    else()
        message(STATUS "peer_bench: SFML not found (tools/setup-bench.sh installs it); not built")
    endif()
endif()
