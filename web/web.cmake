# The browser build (emcmake cmake): the game compiled to WebAssembly with the web backend,
# then the page around it and the packaged files in build/web/site (web/make_site.py).
# Included by CMakeLists.txt.

file(GLOB ENGINE_WEB_SOURCES CONFIGURE_DEPENDS engine/platform/web/*.cpp)
add_library(engine_web STATIC ${ENGINE_WEB_SOURCES})
target_link_libraries(engine_web PUBLIC engine_platform)

add_executable(booboo app/main.cpp)
target_link_libraries(booboo PRIVATE game engine_web)
target_link_options(booboo PRIVATE
    -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1
    -sALLOW_MEMORY_GROWTH=1
    -sENVIRONMENT=web
    -sMINIFY_HTML=0
    -sEXPORTED_FUNCTIONS=_main
    -sEXPORTED_RUNTIME_METHODS=ccall,FS,IDBFS,addRunDependency,removeRunDependency
    # The page writes the packaged files into /assets itself (web/make_site.py packs them).
    -sFORCE_FILESYSTEM=1
    -lidbfs.js)

# What a family downloads first is mostly this module (tests/web/size.test.mjs holds its budget),
# so the code that runs once or seldom is built for size: the game's scenes, and the engine's
# start-up, file reading, settings and automation. What every frame runs (the scene graph,
# actions, particles, the renderer and its GL side) stays built for speed, and so does stb's
# picture decoding, most of the start-up's time (see CMakeLists.txt). The link stays at the build
# type's level: optimising the whole module for size there made the busiest frame half as slow
# again (bench/web/bench.mjs).
set(BOOBOO_WEB_SIZE $<$<NOT:$<CONFIG:Debug>>:-Oz>)
foreach(lib engine engine_platform engine_web game_app game_menus game_treatment game_popups game_scenekit)
    target_compile_options(${lib} PRIVATE ${BOOBOO_WEB_SIZE})
endforeach()
file(GLOB BOOBOO_WEB_FRAME_SOURCES CONFIGURE_DEPENDS
    engine/render/*.cpp engine/nodes/*.cpp engine/math/*.cpp engine/particles/*.cpp
    engine/actions/*.cpp engine/scheduler/*.cpp)
set_source_files_properties(${BOOBOO_WEB_FRAME_SOURCES} PROPERTIES
    COMPILE_OPTIONS $<$<NOT:$<CONFIG:Debug>>:-O3>)

file(GLOB BOOBOO_ASSET_FILES CONFIGURE_DEPENDS "${BOOBOO_ASSET_DIR}/*")

file(GLOB WEB_PAGE_FILES CONFIGURE_DEPENDS web/*.html web/*.js web/*.css web/*.in
    web/*.webmanifest web/*.py assets/web/*.png)
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/site/build.json"
    COMMAND python3 "${CMAKE_SOURCE_DIR}/web/make_site.py" "${CMAKE_BINARY_DIR}"
        "${CMAKE_BINARY_DIR}/site" "${BOOBOO_ASSET_DIR}"
    DEPENDS booboo ${WEB_PAGE_FILES} ${BOOBOO_ASSET_FILES}
    COMMENT "Making the page in site/")
add_custom_target(site ALL DEPENDS "${CMAKE_BINARY_DIR}/site/build.json")
