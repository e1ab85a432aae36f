// Compiled with the include path of one library or program (tests/walls/
// CMakeLists.txt), with MG_HIDES_<FOLDER> for each folder it must not
// reach and MG_SEES_PLAYER when it must find the player's public headers.
// The build fails where a wall has a hole.
#if defined(MG_SEES_PLAYER) && !(__has_include(<mgm.h>) && __has_include("music/player.h"))
#error "the player's public headers are missing"
#endif
#if defined(MG_HIDES_MUSIC) && (__has_include("music/song.h") || __has_include("music/loader.h") || \
                                __has_include("music/mix/mixer.h") || __has_include("music/public/mgm.h"))
#error "music's internal headers are visible"
#endif
#if defined(MG_HIDES_PLATFORM) && __has_include("platform/audio.h")
#error "platform/ is visible"
#endif
#if defined(MG_HIDES_GFX) && __has_include("gfx/draw.h")
#error "gfx/ is visible"
#endif
#if defined(MG_HIDES_EFFECTS) && __has_include("effects/effects.h")
#error "effects/ is visible"
#endif
#if defined(MG_HIDES_SHELL) && __has_include("shell/screen.h")
#error "shell/ is visible"
#endif
#if defined(MG_HIDES_ASSETS) && __has_include("assets/assets.h")
#error "assets/ is visible"
#endif
#if defined(MG_HIDES_TOOLS) && __has_include("tools/common/song_info.h")
#error "tools/ is visible"
#endif
#if defined(MG_HIDES_TESTS) && (__has_include("tests/support/module_builder.h") || \
                                __has_include("bench/bench_mixer.cpp"))
#error "the tests or the benchmarks are visible"
#endif
