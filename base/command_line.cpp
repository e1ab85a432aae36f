#include "base/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "mg_version.h"

void SetUpToolArguments(CLI::App* app) {
  app->set_version_flag("--version", app->get_name() + " " + MG_VERSION);
  app->get_formatter()->column_width(26);
  app->footer("Exit status: 0 done, 1 failed, 2 usage error.");
}

int ParseToolArguments(CLI::App* app, int argc, char** argv) {
  try {
    app->parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app->help().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kExitFailure;
  } catch (const CLI::CallForAllHelp&) {
    std::fputs(app->help("", CLI::AppFormatMode::All).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kExitFailure;
  } catch (const CLI::CallForVersion& version) {
    std::printf("%s\n", version.what());
    return std::fflush(stdout) == 0 ? 0 : kExitFailure;
  } catch (const CLI::ParseError& error) {
    // An unknown option says more than the required ones it displaced.
    std::vector<std::string> extra = app->remaining();
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && !extra.empty()) {
      return UsageError(*app, "The following argument was not expected: " + extra.front());
    }
    return UsageError(*app, error.what());
  }
  return -1;
}

int UsageError(const CLI::App& app, const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", app.get_name().c_str(),
               message.c_str(), app.get_name().c_str());
  return kExitUsage;
}

CLI::Validator WholeNumberIn(long long low, long long high) {
  std::string range = std::to_string(low) + " ... " + std::to_string(high);
  return CLI::Validator(
      [low, high, range](std::string& text) -> std::string {
        char* end = nullptr;
        errno = 0;
        long long v = std::strtoll(text.c_str(), &end, 10);
        if (text.empty() || end == text.c_str() || *end != '\0' || errno != 0 || v < low ||
            v > high) {
          return "\"" + text + "\" is not a whole number " + range;
        }
        return {};
      },
      "", "WholeNumberIn");
}
