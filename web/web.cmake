# The browser build (emcmake cmake): the game compiled to WebAssembly with the web backend,
# then the page around it and the packaged files in build/web/site (web/make_site.py).
# Included by CMakeLists.txt.

file(GLOB ENGINE_WEB_SOURCES CONFIGURE_DEPENDS engine/platform/web/*.cpp)
add_library(engine_web STATIC ${ENGINE_WEB_SOURCES})
target_link_libraries(engine_web PUBLIC engine_platform)

add_executable(booboo app/main.cpp)
target_link_libraries(booboo PRIVATE game engine_web)
# The sound's JavaScript, in a file of its own (WebAudio.cpp calls it).
set(BOOBOO_WEB_AUDIO_JS "${CMAKE_SOURCE_DIR}/engine/platform/web/audio.js")
set_property(TARGET booboo APPEND PROPERTY LINK_DEPENDS "${BOOBOO_WEB_AUDIO_JS}")
target_link_options(booboo PRIVATE
    "--js-library=${BOOBOO_WEB_AUDIO_JS}"
    -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1
    -sALLOW_MEMORY_GROWTH=1
    -sENVIRONMENT=web
    -sMINIFY_HTML=0
    -sEXPORTED_FUNCTIONS=_main
    -sEXPORTED_RUNTIME_METHODS=ccall,FS,IDBFS,addRunDependency,removeRunDependency
    # The page writes the packaged files into /assets itself (web/make_site.py packs them).
    -sFORCE_FILESYSTEM=1
    -lidbfs.js
    # The optimiser after the link copies every function of up to 20 units into each caller,
    # across the whole module: the start-up, test-mode and recording code built for size below
    # grew back by 6 KB gzip. Up to 8 keeps the small per-frame getters inlined; the busiest live
    # frame in bench/web/bench.mjs stayed the same (mean 1.10 -> 1.11 ms, median 0.6-0.8 ms both).
    # A second round of the same optimiser finds what the first one's inlining left: 1 KB.
    -sBINARYEN_EXTRA_PASSES=--flexible-inline-max-function-size=8,-O3
    # The smaller allocator (3 KB gzip less than dlmalloc); the frame allocates little.
    -sMALLOC=emmalloc
    # Every browser the page runs in has TextDecoder, and the page hands the module only these;
    # the renderer asks for no WebGL extension (the page's own lose-context one needs no help).
    -sTEXTDECODER=2
    -sINCOMING_MODULE_JS_API=canvas,arguments,print,printErr,preRun,onAbort,locateFile,instantiateWasm
    -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0 -sGL_SUPPORT_SIMPLE_ENABLE_EXTENSIONS=0)

# What a family downloads first is mostly this module (tests/web/size.test.mjs holds its budget),
# so the code that runs once or seldom is built for size: the game's scenes (their per-frame work
# is small beside the drawing), and the engine's automation, file reading, settings, particle
# file parsing and start-up, the page's own start-up, test mode and recording (WebMain's frame
# callback only calls the engine's step and draw), the canvas's context events, the checked file
# reads and writes, the UTF-8 escaping of log lines, the runtime and the nodes' way to the
# engine (a pointer and a call, the same either way), the stats display, the heap's tuning, the
# sound requests, the touches (a handful a frame at most) and the texture uploads. The engine's
# per-frame code (scene graph, actions, particles,
# the renderer and its GL side) stays built for speed, and so does stb's picture decoding, most
# of the start-up's time (see CMakeLists.txt). Built for size too, the per-frame engine code made
# the live frame's median 0.5 -> 0.7 ms in bench/web/bench.mjs, and the whole module optimised
# for size at the link (-Oz) made it 0.66 -> 1.1 ms on average; this split kept the median.
set(BOOBOO_WEB_SIZE $<$<NOT:$<CONFIG:Debug>>:-Oz>)
foreach(lib game_app game_menus game_treatment game_popups game_scenekit)
    target_compile_options(${lib} PRIVATE ${BOOBOO_WEB_SIZE})
endforeach()
file(GLOB BOOBOO_WEB_SELDOM_SOURCES CONFIGURE_DEPENDS
    engine/automation/*.cpp engine/assets/*.cpp engine/settings/*.cpp engine/log/*.cpp
    engine/host/*.cpp engine/particles/EmitterConfig.cpp engine/particles/EmitterTexture.cpp
    engine/particles/EmbeddedImage.cpp engine/particles/PlistParser.cpp
    engine/platform/PlatformRun.cpp engine/platform/VirtualClockRun.cpp
    engine/platform/Screenshot.cpp engine/platform/SessionRecorder.cpp
    engine/platform/RecordModeAudio.cpp engine/base/SafeFile.cpp engine/base/Utf8.cpp
    engine/platform/web/WebStorage.cpp engine/platform/web/WebPage.cpp
    engine/platform/web/WebRecording.cpp engine/platform/web/WebMain.cpp
    engine/platform/web/WebCanvas.cpp engine/audio/RecordingAudio.cpp engine/core/Runtime.cpp
    engine/nodes/NodeServices.cpp engine/scenes/StatsDisplay.cpp
    engine/platform/HeapTuning.cpp engine/audio/AudioEngine.cpp engine/platform/web/WebAudio.cpp
    engine/input/*.cpp engine/platform/TouchTracker.cpp engine/platform/web/WebInput.cpp
    engine/platform/RefreshSchedule.cpp engine/render/Texture.cpp engine/nodes/Label.cpp
    engine/nodes/Layer.cpp engine/nodes/RenderTexture.cpp engine/scenes/Director.cpp
    engine/render/FrameCounter.cpp engine/platform/FramePacer.cpp)
set_source_files_properties(${BOOBOO_WEB_SELDOM_SOURCES} PROPERTIES COMPILE_OPTIONS ${BOOBOO_WEB_SIZE})

file(GLOB BOOBOO_ASSET_FILES CONFIGURE_DEPENDS "${BOOBOO_ASSET_DIR}/*")

file(GLOB WEB_PAGE_FILES CONFIGURE_DEPENDS web/*.html web/*.js web/*.css web/*.in
    web/*.webmanifest web/*.py assets/web/*.png)
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/site/build.json"
    COMMAND python3 "${CMAKE_SOURCE_DIR}/web/make_site.py" "${CMAKE_BINARY_DIR}"
        "${CMAKE_BINARY_DIR}/site" "${BOOBOO_ASSET_DIR}"
    DEPENDS booboo ${WEB_PAGE_FILES} ${BOOBOO_ASSET_FILES}
    COMMENT "Making the page in site/")
add_custom_target(site ALL DEPENDS "${CMAKE_BINARY_DIR}/site/build.json")
