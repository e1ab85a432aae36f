// Options that are not xm-render's, caught before CLI11 sees them: one
// line in our words, pointing at our option when the spelling is one of
// xmp's or openmpt123's ("-f 44100": did you mean --rate 44100?).
#pragma once
#include <CLI/CLI.hpp>

#include <string>
#include <vector>

// What to say of the first option in `arguments` (argv without the
// program) that `app` does not know, or "" when every one is known.
// Arguments after "--" are files.
std::string StrangeOptionMessage(const CLI::App& app, const std::vector<std::string>& arguments);
