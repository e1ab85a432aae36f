// The one argument convention of every tool, on CLI11: --help prints the
// usage on standard output (exit 0), --version the version, "--opt value"
// and "--opt=value" both work, and a usage error names the option and exits
// with 2. Failures while working exit with 1.
#pragma once
#include <CLI/CLI.hpp>

#include <string>

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Adds --version and the shared help layout to a tool's parser.
void SetUpToolArguments(CLI::App* app);
// Parses the command line: -1 when the tool goes on, otherwise its exit
// code (0 after --help or --version, kExitUsage after a usage error).
int ParseToolArguments(CLI::App* app, int argc, char** argv);
// A usage error found after parsing: prints "NAME: message" and a hint to
// --help on stderr and returns kExitUsage.
int UsageError(const CLI::App& app, const std::string& message);

// Checks for whole numbers in a range whose message names the option, e.g.
// "--volume: 99 is not a whole number 0 ... 25".
CLI::Validator WholeNumberIn(long long low, long long high);
