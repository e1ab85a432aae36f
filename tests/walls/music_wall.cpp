// Compiled with the include path of each program that links the player:
// the player's public headers are there, its internals are not.
#if !__has_include(<mgm.h>) || !__has_include("music/player.h")
#error "a program that links the player cannot find its public headers"
#endif
#if __has_include("music/song.h") || __has_include("music/loader.h") || \
    __has_include("music/mix/mixer.h") || __has_include("music/public/mgm.h")
#error "a program that links the player sees its internal headers"
#endif
#if __has_include("tests/support/module_builder.h") || __has_include("bench/bench_mixer.cpp")
#error "a program sees the tests or the benchmarks"
#endif
